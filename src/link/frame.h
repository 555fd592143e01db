#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace navk {

// Device addresses with a special meaning.
constexpr std::uint8_t kHighestWritableAddress = 253;
constexpr std::uint8_t kReadByteRegister = 0xFE;
constexpr std::uint8_t kCommandRegister = 0xFF;

// Command codes written to the command register.
namespace command {
constexpr std::uint8_t kConnect = 0xF0;
constexpr std::uint8_t kVersion = 0x02;
constexpr std::uint8_t kReadAll = 0x0D;
constexpr std::uint8_t kRecalibrate = 0x0E;
constexpr std::uint8_t kEepromImage = 0x0C;
constexpr std::uint8_t kUpdateMode = 0xDA;
}  // namespace command

// Reply lengths.
constexpr int kEchoLength = 3;
constexpr int kIdentityReplyLength = 5;
constexpr int kReadAllReplyLength = 70;
constexpr int kEepromImageLength = 256;
constexpr int kReadByteReplyLength = 2;
constexpr int kUpdateModeReplyLength = 1;

// The three bytes every request travels in: value, address, and their sum.
struct Frame {
  std::uint8_t value = 0;
  std::uint8_t address = 0;
  std::uint8_t checksum = 0;

  std::array<std::uint8_t, 3> bytes() const { return {value, address, checksum}; }
  bool operator==(const Frame&) const = default;
};

Frame makeFrame(std::uint8_t value, std::uint8_t address);
Frame commandFrame(std::uint8_t code);
Frame readByteFrame(std::uint8_t address);
// Addresses 254 and 255 are registers: a "write" there would be a read
// request or a command, so they cannot be written.
std::optional<Frame> writeByteFrame(std::uint8_t address, std::uint8_t value);

// 8-bit sum of the bytes.
std::uint8_t sum8(std::span<const std::uint8_t> bytes);
// A reply is valid when its last byte is the 8-bit sum of the bytes before it.
bool replyChecksumOk(std::span<const std::uint8_t> reply);

}  // namespace navk
