#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace navk {

constexpr int kParameterCount = 28;
// Addresses 0..7 have no control and no settings-file key; they are carried.
constexpr int kFirstFileAddress = 8;

// The device's settings bytes, index = device memory address 0..27.
using ParameterBlock = std::array<std::uint8_t, kParameterCount>;

namespace addr {
constexpr int kCycle = 8;
constexpr int kConfig = 9;
constexpr int kQTmin = 10;
constexpr int kDynTime = 11;
constexpr int kOffsetMin = 12;
constexpr int kOffsetMax = 13;
constexpr int kCH0TimeMin = 14;
constexpr int kCH0TimeMax = 15;
constexpr int kCH1TimeMin = 16;
constexpr int kCH1TimeMax = 17;
constexpr int kCH2TimeMin = 18;
constexpr int kCH2TimeMax = 19;
constexpr int kPot0 = 20;
constexpr int kPot1 = 21;
constexpr int kPot2 = 22;
constexpr int kOffsetDyn = 23;
constexpr int kSteigungMin = 24;
constexpr int kSteigungMax = 25;
constexpr int kSteigungDyn = 26;
constexpr int kTempKompFaktor = 27;
// Outside the block: the hardware ID, high byte first.
constexpr int kHardwareIdHigh = 200;
constexpr int kHardwareIdLow = 201;
}  // namespace addr

// How a byte is shown and edited.
enum class Encoding {
  Carried,      // no control
  CycleCount,   // exponent of 2, list entry index 0..6
  ConfigBits,   // bit field, see ConfigFields
  Time5ms,      // unit 5 ms
  PlainCount,   // shown as it is
  PotText,      // free decimal text
  SlopeCode,    // odd code, shown decoded
  TempFactor,   // factor = byte / 128
};

// One row of the parameter table: where a byte lives, its settings key, the
// control that edits it and the control's range. Where and how the window
// shows the control is the window's own table (ui/parameter_editors.h).
struct ParameterInfo {
  int address;
  const char* key;      // settings-file key; nullptr for carried bytes
  const char* control;  // the editing control's name; nullptr when none, and
                        // for the Config byte, which has one control per field
  int min;
  int max;
  int step;
  Encoding encoding;
};

// The whole block, one row per address. It is a constant expression, so that
// tables built on it (the window's editors) are checked against it when
// they are compiled.
inline constexpr std::array<ParameterInfo, kParameterCount> kParameters = {{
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

// The parameter with this settings key (matched exactly), if any.
std::optional<int> addressOfKey(std::string_view key);

// The Config byte (address 9) taken apart.
struct ConfigFields {
  int outputLogic = 0;   // item of rgAusgang: 0 NO, 1 NC
  int evaluation = 0;    // item of rgDynamisch: 0 static, 1 dynamic
  bool internalReference = false;
  bool temperatureCompensation = false;
  int outputType = 0;    // item of cbOutTyp: 0 off, 1 PNP, 2 NPN, 3 push-pull
};

ConfigFields decodeConfig(std::uint8_t config);
// Bits 4 and 5 are always written as 0. An item index of -1 (nothing chosen)
// counts as "not 0" for the single bits and sets both type bits.
std::uint8_t encodeConfig(const ConfigFields& fields);

bool isDynamicEvaluation(std::uint8_t config);

}  // namespace navk
