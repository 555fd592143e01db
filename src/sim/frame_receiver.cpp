/*
 * Assembles three-byte frames from timed bytes, dropping partial frames after a pause and sliding
 * past failed ones.
 */
#include "sim/frame_receiver.h"

namespace navk::sim {

std::optional<Frame> FrameReceiver::push(std::uint8_t byte, Clock::TimePoint at) {
  if (count_ > 0 && at - lastAt_ > gap_) count_ = 0;
  lastAt_ = at;
  bytes_[static_cast<std::size_t>(count_++)] = byte;
  if (count_ < 3) return std::nullopt;

  const Frame frame{bytes_[0], bytes_[1], bytes_[2]};
  if (makeFrame(frame.value, frame.address) == frame) {
    count_ = 0;
    return frame;
  }
  // Keep the last two bytes as a possible frame start.
  bytes_[0] = bytes_[1];
  bytes_[1] = bytes_[2];
  count_ = 2;
  return std::nullopt;
}

}  // namespace navk::sim
