#include "device/parameter_block.h"

namespace navk {

const std::array<ParameterInfo, kParameterCount> kParameters = {{
    {0, nullptr, nullptr, 0, 255, 1, Encoding::Carried},
    {1, nullptr, nullptr, 0, 255, 1, Encoding::Carried},
    {2, nullptr, nullptr, 0, 255, 1, Encoding::Carried},
    {3, nullptr, nullptr, 0, 255, 1, Encoding::Carried},
    {4, nullptr, nullptr, 0, 255, 1, Encoding::Carried},
    {5, nullptr, nullptr, 0, 255, 1, Encoding::Carried},
    {6, nullptr, nullptr, 0, 255, 1, Encoding::Carried},
    {7, nullptr, nullptr, 0, 255, 1, Encoding::Carried},
    {8, "Cycle", "cbZyklen", 0, 6, 1, Encoding::CycleCount},
    {9, "Config", nullptr, 0, 255, 1, Encoding::ConfigBits},
    {10, "ucQTmin", "udMinTime", 0, 200, 1, Encoding::Time5ms},
    {11, "ucDynTime", "udDynTime", 1, 255, 1, Encoding::Time5ms},
    {12, "ucOffsetMin", "udOffsetMin", 0, 255, 1, Encoding::PlainCount},
    {13, "ucOffsetMax", "udOffsetMax", 0, 255, 1, Encoding::PlainCount},
    {14, "ucCH0TimeMin", "udCH0TimeMin", 0, 255, 1, Encoding::PlainCount},
    {15, "ucCH0TimeMax", "udCH0TimeMax", 0, 255, 1, Encoding::PlainCount},
    {16, "ucCH1TimeMin", "udCH1TimeMin", 0, 255, 1, Encoding::PlainCount},
    {17, "ucCH1TimeMax", "udCH1TimeMax", 0, 255, 1, Encoding::PlainCount},
    {18, "ucCH2TimeMin", "udCH2TimeMin", 0, 255, 1, Encoding::PlainCount},
    {19, "ucCH2TimeMax", "udCH2TimeMax", 0, 255, 1, Encoding::PlainCount},
    {20, "ucPot0", "edPot0", 0, 255, 1, Encoding::PotText},
    {21, "ucPot1", "edPot1", 0, 255, 1, Encoding::PotText},
    {22, "ucPot2", "edPot2", 0, 255, 1, Encoding::PotText},
    {23, "ucOffsetDyn", "udOffsetDyn", 0, 255, 1, Encoding::PlainCount},
    {24, "ucSteigungMin", "udSteigungMin", 1, 255, 2, Encoding::SlopeCode},
    {25, "ucSteigungMax", "udSteigungMax", 1, 255, 2, Encoding::SlopeCode},
    {26, "ucSteigungDyn", "udSteigungDyn", 1, 255, 2, Encoding::SlopeCode},
    {27, "ucTempKompFaktor", "udTempKomp", 0, 255, 1, Encoding::TempFactor},
}};

std::optional<int> addressOfKey(std::string_view key) {
  for (const ParameterInfo& p : kParameters) {
    if (p.key && key == p.key) return p.address;
  }
  return std::nullopt;
}

ConfigFields decodeConfig(std::uint8_t config) {
  ConfigFields f;
  f.outputLogic = config & 0x01;
  f.evaluation = (config >> 1) & 0x01;
  f.internalReference = (config & 0x04) != 0;
  f.temperatureCompensation = (config & 0x08) != 0;
  f.outputType = config >> 6;
  return f;
}

std::uint8_t encodeConfig(const ConfigFields& f) {
  unsigned config = 0;
  if (f.outputLogic != 0) config |= 0x01;
  if (f.evaluation != 0) config |= 0x02;
  if (f.internalReference) config |= 0x04;
  if (f.temperatureCompensation) config |= 0x08;
  config |= static_cast<unsigned>(f.outputType) << 6;
  return static_cast<std::uint8_t>(config & 0xFF);
}

bool isDynamicEvaluation(std::uint8_t config) { return (config & 0x02) != 0; }

}  // namespace navk
