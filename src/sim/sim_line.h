#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/clock.h"
#include "sim/line_device.h"

namespace navk::sim {

// Time one byte takes on the line with 8N1 framing (10 bits).
Clock::Duration byteTime(std::uint32_t baud);

// The serial line between one adapter and its device. The line is echoing:
// every byte the adapter sends comes back into its own receive queue as it
// goes out, before anything the device answers. Time is computed, not waited:
// the line works out when each byte arrives and the adapter's read waits on
// the clock until then.
class SimLine final : private LineOutput {
 public:
  explicit SimLine(Clock& clock) : clock_(clock) {}

  void setBaud(std::uint32_t baud) { byteTime_ = byteTime(baud); }
  void plug(LineDevice* device) { device_ = device; }

  // Queues bytes for sending now; each is echoed when it has gone out.
  // Returns when the echo of the last byte will be back.
  Clock::TimePoint hostWrite(std::span<const std::uint8_t> bytes);

  // Reads up to `count` bytes, waiting on the clock until they have arrived
  // or `timeout` has passed. Returns the bytes read.
  std::vector<std::uint8_t> hostRead(std::uint32_t count, Clock::Duration timeout);

  void purgeReceive();
  void purgeTransmit();

  // The adapter vanishes: the bytes it has taken still go out to the device,
  // but the adapter's receive side is gone with it, so neither their echoes
  // nor what the device answers ever reach a read (a replugged adapter
  // starts with empty queues).
  void adapterLost();

  std::uint32_t receiveQueueCount();
  std::uint32_t transmitQueueCount();

  void setPins(std::uint8_t levels);

  // When the line next has something to do: a byte the adapter sent finishes
  // reaching the device, or a byte the device sent finishes arriving back.
  // Nothing when the line is quiet. Lets a caller that keeps the line's time
  // itself move on to that moment instead of waiting for it.
  std::optional<Clock::TimePoint> nextByteAt() const;

  // Every byte the device puts on the line, as it is scheduled.
  using DeviceByteObserver = std::function<void(std::span<const std::uint8_t>, Clock::TimePoint)>;
  void setDeviceObserver(DeviceByteObserver observer) { deviceObserver_ = std::move(observer); }

 private:
  struct HostByte {
    std::uint8_t value;
    Clock::TimePoint start;
    Clock::TimePoint end;
  };
  struct RxByte {
    std::uint8_t value;
    Clock::TimePoint arrival;
    bool echo;
  };

  void send(std::span<const std::uint8_t> bytes, Clock::TimePoint notBefore) override;
  // Hands the device every byte that has finished arriving by `until`.
  void deliverUntil(Clock::TimePoint until);
  std::size_t arrivedBy(Clock::TimePoint t) const;

  Clock& clock_;
  LineDevice* device_ = nullptr;
  Clock::Duration byteTime_ = byteTime(2400);
  Clock::TimePoint lineFreeAt_{0};
  std::deque<HostByte> toDevice_;  // sent by the adapter, not yet seen by the device
  std::deque<RxByte> rx_;          // in arrival order
  DeviceByteObserver deviceObserver_;
};

}  // namespace navk::sim
