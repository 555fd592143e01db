#pragma once

#include <functional>
#include <memory>

#include "platform/clock.h"

class QTimer;

namespace navk::ui {

// The polling timer: enabled and disabled by the operations, firing once per
// interval while enabled. The window uses a Qt timer; tests and scripted runs
// use one that fires on the virtual clock.
class PollTimer {
 public:
  virtual ~PollTimer() = default;
  virtual void setEnabled(bool enabled) = 0;
  virtual bool enabled() const = 0;
  int interval() const { return intervalMs_; }

  std::function<void()> onTimer;

 protected:
  int intervalMs_ = 1000;
};

class QtPollTimer : public PollTimer {
 public:
  QtPollTimer();
  ~QtPollTimer() override;
  void setEnabled(bool enabled) override;
  bool enabled() const override;

 private:
  std::unique_ptr<QTimer> timer_;
};

// Fires when asked, after moving the clock to the moment the tick is due.
class VirtualPollTimer : public PollTimer {
 public:
  explicit VirtualPollTimer(Clock& clock) : clock_(clock) {}
  void setEnabled(bool enabled) override;
  bool enabled() const override { return enabled_; }
  // Runs the next tick if the timer is enabled; false otherwise.
  bool fireNext();
  Clock::TimePoint dueAt() const { return armedAt_ + std::chrono::milliseconds(intervalMs_); }

 private:
  Clock& clock_;
  bool enabled_ = false;
  Clock::TimePoint armedAt_{0};
};

}  // namespace navk::ui
