#pragma once

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "link/adapter_problem.h"
#include "platform/adapter_driver.h"

namespace navk::test {

// A driver in front of another (the simulated one) that can refuse one kind
// of call and hand out hints, for the failures the simulated adapters do not
// make: a line set-up the chip refuses, a pin change refused while the
// adapter is still there, what libftdi finds at open.
class ForwardingDriver : public AdapterDriver {
 public:
  explicit ForwardingDriver(AdapterDriver& inner) : inner_(inner) {}

  // Calls of this kind fail with `failStatus`, after `failAfter` of them
  // went through.
  std::optional<AdapterCall> failing;
  int failAfter = 0;
  DriverStatus failStatus = DriverStatus::IoError;
  std::vector<DriverHint> hintsAtOpen;   // handed out after the next open
  std::vector<DriverHint> hintsAtPins;   // after the next pin change
  std::vector<DriverHint> pending;
  std::optional<std::uint32_t> writeAtMost;  // a write takes no more bytes than this
  int pinChanges = 0;                        // setBitMode calls that went through

  std::vector<DriverHint> takeHints() override { return std::exchange(pending, {}); }

  DriverStatus createDeviceInfoList(std::uint32_t& count) override { return inner_.createDeviceInfoList(count); }
  DriverStatus getDeviceInfoDetail(int index, DeviceDetail& detail) override {
    return inner_.getDeviceInfoDetail(index, detail);
  }
  DriverStatus peekEeprom(int index, std::uint32_t wordAddress, std::uint16_t& word) override {
    return inner_.peekEeprom(index, wordAddress, word);
  }
  DriverStatus open(int index, AdapterHandle& handle) override {
    const DriverStatus s = inner_.open(index, handle);
    move(hintsAtOpen);
    return s;
  }
  DriverStatus readEeprom(AdapterHandle h, std::uint32_t address, std::uint16_t& word) override {
    return inner_.readEeprom(h, address, word);
  }
  DriverStatus setBaudRate(AdapterHandle h, std::uint32_t baud) override {
    return fails(AdapterCall::BaudRate) ? failStatus : inner_.setBaudRate(h, baud);
  }
  DriverStatus setDataCharacteristics(AdapterHandle h, DataBits bits, StopBits stop, Parity parity) override {
    return fails(AdapterCall::LineFormat) ? failStatus : inner_.setDataCharacteristics(h, bits, stop, parity);
  }
  DriverStatus setFlowControl(AdapterHandle h, FlowControl flow, std::uint8_t xon, std::uint8_t xoff) override {
    return fails(AdapterCall::FlowControl) ? failStatus : inner_.setFlowControl(h, flow, xon, xoff);
  }
  DriverStatus setTimeouts(AdapterHandle h, std::uint32_t readMs, std::uint32_t writeMs) override {
    return fails(AdapterCall::Timeouts) ? failStatus : inner_.setTimeouts(h, readMs, writeMs);
  }
  DriverStatus write(AdapterHandle h, const std::uint8_t* data, std::uint32_t count, std::uint32_t& written) override {
    written = 0;
    if (fails(AdapterCall::Write)) return failStatus;
    return inner_.write(h, data, writeAtMost ? std::min(count, *writeAtMost) : count, written);
  }
  DriverStatus read(AdapterHandle h, std::uint8_t* data, std::uint32_t count, std::uint32_t& received) override {
    received = 0;
    return fails(AdapterCall::Read) ? failStatus : inner_.read(h, data, count, received);
  }
  DriverStatus purge(AdapterHandle h, std::uint32_t mask) override { return inner_.purge(h, mask); }
  DriverStatus getStatus(AdapterHandle h, std::uint32_t& rx, std::uint32_t& tx, std::uint32_t& events) override {
    return inner_.getStatus(h, rx, tx, events);
  }
  DriverStatus getBitMode(AdapterHandle h, std::uint8_t& pins) override { return inner_.getBitMode(h, pins); }
  DriverStatus setBitMode(AdapterHandle h, std::uint8_t mask, std::uint8_t mode) override {
    move(hintsAtPins);
    if (fails(AdapterCall::Pins)) return failStatus;
    ++pinChanges;
    return inner_.setBitMode(h, mask, mode);
  }
  DriverStatus close(AdapterHandle h) override { return inner_.close(h); }

 private:
  bool fails(AdapterCall call) {
    if (failing != call) return false;
    return failAfter-- <= 0;
  }
  void move(std::vector<DriverHint>& from) {
    pending.insert(pending.end(), from.begin(), from.end());
    from.clear();
  }

  AdapterDriver& inner_;
};

}  // namespace navk::test
