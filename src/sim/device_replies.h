#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "sim/live_values.h"

namespace navk::sim {

// What the device says about itself in the identity reply and at the end of
// the read-all reply.
struct Identity {
  std::uint8_t firmwareVersion = 0;
  std::uint16_t hardwareId = 0;
  std::uint8_t requiredManager = 0;
};

// Offsets of the read-all reply; two-byte values are high byte first.
namespace read_all {
constexpr std::size_t kLength = 70;
constexpr std::size_t kP0 = 28;
constexpr std::size_t kAdcIn = 30;
constexpr std::size_t kAdcTemp = 32;
constexpr std::size_t kMax0 = 34;  // Max1, Max2 follow
constexpr std::size_t kSumme = 40;
constexpr std::size_t kDac = 42;
constexpr std::size_t kDacLin = 44;
constexpr std::size_t kPot0 = 46;   // CH1, CH2 follow
constexpr std::size_t kTime0 = 49;  // CH1, CH2 follow
constexpr std::size_t kState = 52;
constexpr std::size_t kRefMin = 53;
constexpr std::size_t kRefMax = 55;
constexpr std::size_t kLevelMin = 57;
constexpr std::size_t kLevelMax = 59;
constexpr std::size_t kRefTemp = 61;
constexpr std::size_t kSummeTk = 63;
constexpr std::size_t kFirmware = 65;
constexpr std::size_t kHardwareId = 66;
constexpr std::size_t kRequired = 68;
constexpr std::size_t kChecksum = 69;
}  // namespace read_all

// Firmware version, hardware ID high and low, required manager version,
// checksum.
std::array<std::uint8_t, 5> identityReply(const Identity& identity);

// The 28 parameter bytes, the live values, the identity, the checksum.
std::array<std::uint8_t, read_all::kLength> readAllReply(std::span<const std::uint8_t> parameters,
                                                         const LiveValues& live, const Identity& identity);

}  // namespace navk::sim
