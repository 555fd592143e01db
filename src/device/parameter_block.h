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
constexpr int kPot0 = 20;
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
// control that edits it and the control's range.
struct ParameterInfo {
  int address;
  const char* key;      // settings-file key; nullptr for carried bytes
  const char* control;  // the editing control's name; nullptr when none
  int min;
  int max;
  int step;
  Encoding encoding;
};

extern const std::array<ParameterInfo, kParameterCount> kParameters;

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
