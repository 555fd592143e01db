#pragma once

#include <cstdint>
#include <span>

namespace navk {

// What a device says about itself: firmware version, hardware ID and the
// manager version its firmware requires. The identity reply carries them in
// bytes 0..3; the read-all reply in bytes 65..68.
struct Identity {
  int firmwareVersion = 0;  // two decimal digits: 23 is V2.3
  unsigned hardwareId = 0;  // 16-bit, high byte first on the wire
  int requiredVersion = 0;  // two decimal digits: 14 is V1.4x
};

inline Identity identityFromBytes(std::span<const std::uint8_t> b) {
  return Identity{b[0], (static_cast<unsigned>(b[1]) << 8) | b[2], b[3]};
}

// The manager version this program is; a device that requires it is compatible.
constexpr int kProgramVersion = 140;          // 1.40
constexpr int kCompatibleRequiredVersion = 14;  // V1.4x

}  // namespace navk
