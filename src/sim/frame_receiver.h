#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "link/frame.h"
#include "platform/clock.h"

namespace navk::sim {

// Collects the device's incoming bytes into three-byte frames. A frame whose
// checksum is wrong is not taken; the device then slides on by one byte, so a
// stray byte costs at most the frame it disturbed. A pause longer than `gap`
// inside a frame drops the bytes collected so far.
class FrameReceiver {
 public:
  explicit FrameReceiver(Clock::Duration gap) : gap_(gap) {}

  // The frame this byte completed, if any.
  std::optional<Frame> push(std::uint8_t byte, Clock::TimePoint at);
  void reset() { count_ = 0; }

 private:
  Clock::Duration gap_;
  std::array<std::uint8_t, 3> bytes_{};
  int count_ = 0;
  Clock::TimePoint lastAt_{0};
};

}  // namespace navk::sim
