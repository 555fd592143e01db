/*
 * Keeps one serial line's traffic as two timed queues: bytes the adapter sends toward the device,
 * and bytes arriving back at the adapter, echoes and device answers alike, sorted by arrival.
 * Nothing moves by itself; each host-side call first runs deliverUntil for the current clock time,
 * handing due bytes to the device, whose answers come back through send. Only hostRead waits on
 * the clock, and lineFreeAt_ makes each new byte start once the line is free.
 */
#include "sim/sim_line.h"

#include <algorithm>

namespace navk::sim {

Clock::Duration byteTime(std::uint32_t baud) {
  // A baud of 0 is treated as 1 so the division never fails. At 9600 baud a byte takes 1042 µs.
  if (baud == 0) baud = 1;
  // 10 bits per byte, rounded up to whole microseconds.
  return Clock::Duration{(10'000'000 + baud - 1) / baud};
}

Clock::TimePoint SimLine::hostWrite(std::span<const std::uint8_t> bytes) {
  const Clock::TimePoint now = clock_.now();
  deliverUntil(now);
  Clock::TimePoint lastEcho = now;
  for (std::uint8_t b : bytes) {
    // Bytes go back to back: at 9600 baud, two bytes written to an idle line at t echo at t+1042
    // and t+2084 µs, and t+2084 is returned.
    const Clock::TimePoint start = std::max(now, lineFreeAt_);
    const Clock::TimePoint end = start + byteTime_;
    lineFreeAt_ = end;
    toDevice_.push_back({b, start, end});
    rx_.push_back({b, end, true});
    lastEcho = end;
  }
  return lastEcho;
}

void SimLine::send(std::span<const std::uint8_t> bytes, Clock::TimePoint notBefore) {
  if (bytes.empty()) return;
  // Device answers wait behind whatever is already on the line, including host bytes still going
  // out.
  Clock::TimePoint start = std::max(notBefore, lineFreeAt_);
  if (deviceObserver_) deviceObserver_(bytes, start);
  for (std::uint8_t b : bytes) {
    const Clock::TimePoint end = start + byteTime_;
    // Arrival order is kept even when the device answers into a busy line.
    auto pos = std::upper_bound(rx_.begin(), rx_.end(), end,
                                [](Clock::TimePoint t, const RxByte& r) { return t < r.arrival; });
    // upper_bound puts the byte after any with the same arrival, so bytes scheduled earlier stay
    // first.
    rx_.insert(pos, RxByte{b, end, false});
    start = end;
  }
  lineFreeAt_ = std::max(lineFreeAt_, start);
}

void SimLine::deliverUntil(Clock::TimePoint until) {
  while (!toDevice_.empty() && toDevice_.front().end <= until) {
    const HostByte b = toDevice_.front();
    toDevice_.pop_front();
    if (device_) device_->onByte(b.value, b.end, *this);
  }
}

std::size_t SimLine::arrivedBy(Clock::TimePoint t) const {
  std::size_t n = 0;
  while (n < rx_.size() && rx_[n].arrival <= t) ++n;
  return n;
}

std::vector<std::uint8_t> SimLine::hostRead(std::uint32_t count, Clock::Duration timeout) {
  const Clock::TimePoint now = clock_.now();
  const Clock::TimePoint deadline = now + timeout;
  deliverUntil(now);

  // Until the read can return, let the device see each byte as it arrives:
  // its answers may be what the read is waiting for.
  Clock::TimePoint returnAt = deadline;
  for (;;) {
    returnAt = deadline;
    // returnAt is when the count-th byte arrives, clamped between now and the deadline, or the
    // deadline when fewer are queued; delivering can add device answers, so it is recomputed each
    // pass.
    if (rx_.size() >= count && count > 0) returnAt = std::max(now, std::min(deadline, rx_[count - 1].arrival));
    if (count == 0) returnAt = now;
    if (toDevice_.empty() || toDevice_.front().end > returnAt) break;
    deliverUntil(toDevice_.front().end);
  }

  clock_.waitUntil(returnAt);
  const std::size_t n = std::min<std::size_t>(count, arrivedBy(returnAt));
  std::vector<std::uint8_t> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(rx_.front().value);
    rx_.pop_front();
  }
  return out;
}

void SimLine::purgeReceive() {
  const Clock::TimePoint now = clock_.now();
  deliverUntil(now);
  rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(arrivedBy(now)));
}

void SimLine::purgeTransmit() {
  const Clock::TimePoint now = clock_.now();
  deliverUntil(now);
  // Bytes that have not started to go out are dropped, with their echoes.
  while (!toDevice_.empty() && toDevice_.back().start >= now) {
    const HostByte dropped = toDevice_.back();
    toDevice_.pop_back();
    auto it = std::find_if(rx_.begin(), rx_.end(), [&](const RxByte& r) {
      return r.echo && r.arrival == dropped.end && r.value == dropped.value;
    });
    if (it != rx_.end()) rx_.erase(it);
    // lineFreeAt_ falls back to the start of the earliest dropped byte, but never before now.
    lineFreeAt_ = std::max(now, dropped.start);
  }
}

void SimLine::adapterLost() {
  // Delivering before clearing means the answers the device schedules for these bytes are cleared
  // as well.
  if (!toDevice_.empty()) deliverUntil(toDevice_.back().end);
  rx_.clear();
}

std::uint32_t SimLine::receiveQueueCount() {
  const Clock::TimePoint now = clock_.now();
  deliverUntil(now);
  return static_cast<std::uint32_t>(arrivedBy(now));
}

std::uint32_t SimLine::transmitQueueCount() {
  const Clock::TimePoint now = clock_.now();
  deliverUntil(now);
  return static_cast<std::uint32_t>(toDevice_.size());
}

std::optional<Clock::TimePoint> SimLine::nextByteAt() const {
  std::optional<Clock::TimePoint> next;
  if (!toDevice_.empty()) next = toDevice_.front().end;
  const Clock::TimePoint now = clock_.now();
  // rx_ is in arrival order: the first byte still on its way is the next one.
  for (const RxByte& r : rx_) {
    if (r.arrival <= now) continue;
    if (!next || r.arrival < *next) next = r.arrival;
    break;
  }
  return next;
}

void SimLine::setPins(std::uint8_t levels) {
  const Clock::TimePoint now = clock_.now();
  deliverUntil(now);
  if (device_) device_->onPins(levels, now, *this);
}

}  // namespace navk::sim
