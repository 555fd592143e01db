#pragma once

#include <chrono>
#include <functional>
#include <vector>

namespace navk {

// Every fixed wait and every read time-out of the program goes through one
// Clock, so that tests and scripted runs can replace real time by virtual time.
class Clock {
 public:
  using Duration = std::chrono::microseconds;
  using TimePoint = Duration;  // time since the clock's origin

  virtual ~Clock() = default;

  virtual TimePoint now() const = 0;

  // A fixed wait the program chose (the 500 ms of a restart, the 450 ms after
  // a send-all). Observers see these; blocking I/O uses waitUntil instead.
  void sleep(Duration d);
  void sleepMs(int ms) { sleep(std::chrono::milliseconds(ms)); }

  // Blocks until the given time; used by drivers that wait for bytes.
  virtual void waitUntil(TimePoint t) = 0;

  // Called with every fixed wait before it happens (the wire trace uses it).
  using SleepObserver = std::function<void(TimePoint start, Duration d)>;
  void setSleepObserver(SleepObserver observer) { observer_ = std::move(observer); }

 protected:
  virtual void doSleep(Duration d) = 0;

 private:
  SleepObserver observer_;
};

// Wall-clock time on a monotonic clock.
class RealClock final : public Clock {
 public:
  RealClock();
  TimePoint now() const override;
  void waitUntil(TimePoint t) override;

 protected:
  void doSleep(Duration d) override;

 private:
  std::chrono::steady_clock::time_point origin_;
};

// Time that only moves when someone waits: a 1500 ms time-out costs nothing,
// yet every wait is accounted for and can be inspected.
class VirtualClock final : public Clock {
 public:
  struct Wait {
    TimePoint start;
    Duration length;
  };

  TimePoint now() const override { return now_; }
  void waitUntil(TimePoint t) override;
  void advance(Duration d) { now_ += d; }

  // The fixed waits taken so far, in order.
  const std::vector<Wait>& waits() const { return waits_; }
  void clearWaits() { waits_.clear(); }

 protected:
  void doSleep(Duration d) override;

 private:
  TimePoint now_{0};
  std::vector<Wait> waits_;
};

inline long long toMs(Clock::Duration d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

}  // namespace navk
