#pragma once

#include <string>

#include "platform/adapter_driver.h"
#include "platform/clock.h"
#include "sim/wire_trace.h"

namespace navk::app {

// Writes what the program does with a real adapter to the wire trace, in the
// simulated line's format: opens and closes, line settings, every write and
// read with its bytes, purges, pin changes and the program's fixed waits.
// The device's side is not seen here, so there are no ECHO or DEVICE lines;
// the echo shows in the READ lines. Adapters are named by handle (H1, H2...).
class TracingDriver final : public AdapterDriver {
 public:
  TracingDriver(AdapterDriver& inner, Clock& clock, sim::WireTrace& trace);
  ~TracingDriver() override;

  // A line of the driver's own (the CBUS check), as a NOTE.
  void note(const std::string& text);

  std::vector<DriverHint> takeHints() override { return inner_.takeHints(); }
  DriverStatus createDeviceInfoList(std::uint32_t& count) override;
  DriverStatus getDeviceInfoDetail(int index, DeviceDetail& detail) override;
  DriverStatus peekEeprom(int index, std::uint32_t wordAddress, std::uint16_t& word) override;
  DriverStatus open(int index, AdapterHandle& handle) override;
  DriverStatus readEeprom(AdapterHandle h, std::uint32_t wordAddress, std::uint16_t& word) override;
  DriverStatus setBaudRate(AdapterHandle h, std::uint32_t baud) override;
  DriverStatus setDataCharacteristics(AdapterHandle h, DataBits bits, StopBits stop, Parity parity) override;
  DriverStatus setFlowControl(AdapterHandle h, FlowControl flow, std::uint8_t xon, std::uint8_t xoff) override;
  DriverStatus setTimeouts(AdapterHandle h, std::uint32_t readMs, std::uint32_t writeMs) override;
  DriverStatus write(AdapterHandle h, const std::uint8_t* data, std::uint32_t count,
                     std::uint32_t& written) override;
  DriverStatus read(AdapterHandle h, std::uint8_t* data, std::uint32_t count,
                    std::uint32_t& received) override;
  DriverStatus purge(AdapterHandle h, std::uint32_t mask) override;
  DriverStatus getStatus(AdapterHandle h, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                         std::uint32_t& events) override;
  DriverStatus getBitMode(AdapterHandle h, std::uint8_t& pins) override;
  DriverStatus setBitMode(AdapterHandle h, std::uint8_t mask, std::uint8_t mode) override;
  DriverStatus close(AdapterHandle h) override;

 private:
  void line(AdapterHandle h, const std::string& what);
  static std::string failed(DriverStatus s);

  AdapterDriver& inner_;
  Clock& clock_;
  sim::WireTrace& trace_;
};

}  // namespace navk::app
