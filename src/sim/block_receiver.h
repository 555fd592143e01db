#pragma once

#include <array>
#include <cstdint>

#include "platform/clock.h"
#include "sim/device_state.h"

namespace navk::sim {

// Bytes of the bootloader dialogue.
constexpr std::uint8_t kBootHandshake = 0xB6;
constexpr std::uint8_t kBootHandshakeReply = 0xC6;
constexpr std::uint8_t kBlockAccepted = 0x00;
constexpr std::uint8_t kBlockRejected = 0xFF;
constexpr std::uint16_t kEndBlockNumber = 0xFFFF;
constexpr std::size_t kBlockFrameLength = 2 + kBlockSize + 1;  // number, data, checksum

// What the bootloader makes of the bytes it receives: first the handshake
// byte, then 67-byte blocks (number low, high, 64 data bytes, the 8-bit sum
// of the 66 bytes before), until the block number 0xFFFF ends the transfer.
class BlockReceiver {
 public:
  struct Event {
    enum class Kind { None, Handshake, Block, End };
    Kind kind = Kind::None;
    std::uint16_t number = 0;
    bool checksumOk = false;
    std::array<std::uint8_t, kBlockSize> data{};
  };

  BlockReceiver(Clock::Duration gap, Clock::Duration idle) : gap_(gap), idle_(idle) {}

  Event push(std::uint8_t byte, Clock::TimePoint at);
  // Back to waiting for the handshake.
  void reset();

 private:
  Clock::Duration gap_;
  Clock::Duration idle_;
  bool handshakeDone_ = false;
  std::array<std::uint8_t, kBlockFrameLength> frame_{};
  std::size_t count_ = 0;
  Clock::TimePoint lastAt_{0};
};

}  // namespace navk::sim
