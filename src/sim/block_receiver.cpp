/*
 * Splits the bootloader's incoming bytes into events, one byte per push together with its arrival
 * time. It first waits for the handshake byte, then collects bytes in frame_ until a full block or
 * the end number arrives. The pause since the previous byte decides when to restart: more than
 * idle_ after the handshake goes back to waiting for a handshake, and more than gap_ inside a
 * frame discards the partial frame.
 */
#include "sim/block_receiver.h"

#include "link/frame.h"

namespace navk::sim {

void BlockReceiver::reset() {
  handshakeDone_ = false;
  count_ = 0;
}

BlockReceiver::Event BlockReceiver::push(std::uint8_t byte, Clock::TimePoint at) {
  const Clock::Duration pause = at - lastAt_;
  lastAt_ = at;
  Event event;
  // A long silence means the host gave up; whatever comes next starts over
  // with a handshake.
  if (handshakeDone_ && pause > idle_) reset();
  if (!handshakeDone_) {
    // Before the handshake, any other byte is dropped without an event.
    if (byte == kBootHandshake) {
      handshakeDone_ = true;
      event.kind = Event::Kind::Handshake;
    }
    return event;
  }

  // After a gap, the byte that just arrived becomes byte 0 of a new frame.
  if (count_ > 0 && pause > gap_) count_ = 0;
  frame_[count_++] = byte;
  // Low byte first. Until count_ reaches 2, frame_[1] still holds a byte from an earlier frame,
  // which is why the end check requires count_ == 2.
  const auto number = static_cast<std::uint16_t>(frame_[0] | frame_[1] << 8);
  // The end number is recognised after two bytes, with no data or checksum behind it, and the next
  // transfer needs a new handshake.
  if (count_ == 2 && number == kEndBlockNumber) {
    count_ = 0;
    handshakeDone_ = false;
    event.kind = Event::Kind::End;
    return event;
  }
  if (count_ < kBlockFrameLength) return event;

  count_ = 0;
  event.kind = Event::Kind::Block;
  event.number = number;
  // Compares the 8-bit sum of bytes 0..65 with byte 66.
  event.checksumOk = sum8(std::span(frame_).first(kBlockFrameLength - 1)) == frame_.back();
  for (std::size_t i = 0; i < kBlockSize; ++i) event.data[i] = frame_[2 + i];
  return event;
}

}  // namespace navk::sim
