#pragma once

#include <cstdint>
#include <span>

#include "platform/clock.h"

namespace navk::sim {

// Lets a device put bytes on the line. They go out one after another at the
// line's speed, starting no earlier than `notBefore` and not before the line
// is free.
class LineOutput {
 public:
  virtual ~LineOutput() = default;
  virtual void send(std::span<const std::uint8_t> bytes, Clock::TimePoint notBefore) = 0;
};

// What sits at the far end of a simulated adapter's line. It sees only what a
// real device sees: each byte as it finishes arriving, and the CBUS pin levels.
// It may put bytes on the line at either.
class LineDevice {
 public:
  virtual ~LineDevice() = default;
  virtual void onPins(std::uint8_t levels, Clock::TimePoint at, LineOutput& out) = 0;
  virtual void onByte(std::uint8_t byte, Clock::TimePoint at, LineOutput& out) = 0;
};

}  // namespace navk::sim
