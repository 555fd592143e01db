#pragma once

#include <vector>

#include "platform/adapter_driver.h"
#include "sim/sim_driver.h"

namespace navk::sim {

// One thread's way into a SimulatedDriver that several threads share: it
// keeps its own device list, taken at createDeviceInfoList, and the indices
// of the later listing and open calls refer to that list, as with a libftdi1
// context of its own. So an adapter that another thread's unit unplugs
// between this thread's listing and its open does not shift the indices
// under it. Calls on an open handle go straight to the driver.
class SimDriverView final : public AdapterDriver {
 public:
  explicit SimDriverView(SimulatedDriver& driver) : driver_(driver) {}

  DriverStatus createDeviceInfoList(std::uint32_t& count) override;
  DriverStatus getDeviceInfoDetail(int index, DeviceDetail& detail) override;
  DriverStatus peekEeprom(int index, std::uint32_t wordAddress, std::uint16_t& word) override;
  DriverStatus open(int index, AdapterHandle& handle) override;

  DriverStatus readEeprom(AdapterHandle h, std::uint32_t wordAddress, std::uint16_t& word) override {
    return driver_.readEeprom(h, wordAddress, word);
  }
  DriverStatus setBaudRate(AdapterHandle h, std::uint32_t baud) override { return driver_.setBaudRate(h, baud); }
  DriverStatus setDataCharacteristics(AdapterHandle h, DataBits bits, StopBits stop, Parity parity) override {
    return driver_.setDataCharacteristics(h, bits, stop, parity);
  }
  DriverStatus setFlowControl(AdapterHandle h, FlowControl flow, std::uint8_t xon, std::uint8_t xoff) override {
    return driver_.setFlowControl(h, flow, xon, xoff);
  }
  DriverStatus setTimeouts(AdapterHandle h, std::uint32_t readMs, std::uint32_t writeMs) override {
    return driver_.setTimeouts(h, readMs, writeMs);
  }
  DriverStatus write(AdapterHandle h, const std::uint8_t* data, std::uint32_t count,
                     std::uint32_t& written) override {
    return driver_.write(h, data, count, written);
  }
  DriverStatus read(AdapterHandle h, std::uint8_t* data, std::uint32_t count, std::uint32_t& received) override {
    return driver_.read(h, data, count, received);
  }
  DriverStatus purge(AdapterHandle h, std::uint32_t mask) override { return driver_.purge(h, mask); }
  DriverStatus getStatus(AdapterHandle h, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                         std::uint32_t& events) override {
    return driver_.getStatus(h, rxQueue, txQueue, events);
  }
  DriverStatus getBitMode(AdapterHandle h, std::uint8_t& pins) override { return driver_.getBitMode(h, pins); }
  DriverStatus setBitMode(AdapterHandle h, std::uint8_t mask, std::uint8_t mode) override {
    return driver_.setBitMode(h, mask, mode);
  }
  DriverStatus close(AdapterHandle h) override { return driver_.close(h); }

 private:
  SimAdapter* listed(int index) const;

  SimulatedDriver& driver_;
  std::vector<SimAdapter*> list_;
};

}  // namespace navk::sim
