#pragma once

#include <cstdint>
#include <span>

#include "common/version.h"

namespace navk {

// What a device says about itself: firmware version, hardware ID and the
// manager version its firmware requires. The identity reply carries them in
// bytes 0..3; the read-all reply carries the same four bytes
// (device/read_all_reply.h).
struct Identity {
  int firmwareVersion = 0;  // two decimal digits: 23 is V2.3
  unsigned hardwareId = 0;  // 16-bit, high byte first on the wire
  int requiredVersion = 0;  // two decimal digits: 14 is V1.4x
};

inline Identity identityFromBytes(std::span<const std::uint8_t> b) {
  return Identity{b[0], (static_cast<unsigned>(b[1]) << 8) | b[2], b[3]};
}

// A device names the manager version it requires by major and minor version
// only (14 is V1.4x); a device that requires this program's is compatible.
constexpr int kCompatibleRequiredVersion = kProgramVersion / 10;

}  // namespace navk
