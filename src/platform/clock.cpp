#include "platform/clock.h"

#include <thread>

namespace navk {

void Clock::sleep(Duration d) {
  if (d.count() < 0) d = Duration{0};
  if (observer_) observer_(now(), d);
  doSleep(d);
}

RealClock::RealClock() : origin_(std::chrono::steady_clock::now()) {}

Clock::TimePoint RealClock::now() const {
  return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - origin_);
}

void RealClock::waitUntil(TimePoint t) { std::this_thread::sleep_until(origin_ + t); }

void RealClock::doSleep(Duration d) { std::this_thread::sleep_for(d); }

void VirtualClock::waitUntil(TimePoint t) {
  if (t > now_) now_ = t;
}

void VirtualClock::doSleep(Duration d) {
  waits_.push_back({now_, d});
  now_ += d;
}

}  // namespace navk
