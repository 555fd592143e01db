#pragma once

#include "platform/clock.h"

namespace navk::emulated {

// The time of an emulated adapter's serial line. It runs with real time, so
// that the program's own waits (the 500 ms restart hold, a 1500 ms read
// time-out) last as long on the line as in the program; but the emulated
// chip may jump it ahead to the next byte the line has scheduled, so that a
// reply arrives without the 4 ms a byte takes at 2400 baud. It never blocks:
// it runs inside the emulation's ioctl handler.
class LineClock final : public Clock {
 public:
  TimePoint now() const override { return real_.now() + skipped_; }
  void waitUntil(TimePoint t) override { skipTo(t); }

  // Moves the line's time on to `t` at once (nothing when `t` has passed).
  void skipTo(TimePoint t) {
    const TimePoint current = now();
    if (t > current) skipped_ += t - current;
  }

 protected:
  void doSleep(Duration d) override { skipTo(now() + d); }

 private:
  RealClock real_;
  Duration skipped_{0};
};

}  // namespace navk::emulated
