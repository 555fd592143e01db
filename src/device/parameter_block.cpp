#include "device/parameter_block.h"

namespace navk {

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
