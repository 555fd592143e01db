/*
 * Two polling timers. QtPollTimer wraps a QTimer whose timeouts call onTimer. VirtualPollTimer
 * fires only through fireNext, which first moves the clock to armedAt_ plus the interval.
 */
#include "ui/poll_timer.h"

#include <QTimer>

namespace navk::ui {

QtPollTimer::QtPollTimer() : timer_(std::make_unique<QTimer>()) {
  timer_->setInterval(intervalMs_);
  QObject::connect(timer_.get(), &QTimer::timeout, [this] {
    if (onTimer) onTimer();
  });
}

QtPollTimer::~QtPollTimer() = default;

void QtPollTimer::setEnabled(bool enabled) {
  if (enabled == timer_->isActive()) return;
  if (enabled) {
    timer_->start();
  } else {
    timer_->stop();
  }
}

bool QtPollTimer::enabled() const { return timer_->isActive(); }

void VirtualPollTimer::setEnabled(bool enabled) {
  // Only a change from disabled to enabled rearms, so enabling an already enabled timer keeps its
  // due time.
  if (enabled && !enabled_) armedAt_ = clock_.now();
  enabled_ = enabled;
}

bool VirtualPollTimer::fireNext() {
  if (!enabled_) return false;
  clock_.waitUntil(dueAt());
  armedAt_ = clock_.now();
  if (onTimer) onTimer();
  return true;
}

}  // namespace navk::ui
