#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/adapter_driver.h"
#include "platform/clock.h"
#include "sim/line_device.h"
#include "sim/sim_line.h"
#include "sim/wire_trace.h"

namespace navk::sim {

// EEPROM words that give an adapter the wanted port ID (the inverse of the
// chip-ID derivation).
struct ChipIdWords {
  std::uint16_t word43;
  std::uint16_t word44;
};
ChipIdWords eepromWordsForPortId(std::uint32_t portId);

struct SimAdapterConfig {
  ChipType type = ChipType::Ft232R;
  std::uint32_t portId = 0;       // programmed into EEPROM words 0x43/0x44
  bool heldElsewhere = false;     // another program has it open
  std::uint8_t initialPins = 0x0F;  // CBUS3..CBUS0 levels before anyone drives them
  bool cbusAsGpio = true;         // CBUS2/3 configured as GPIO in the adapter's EEPROM
};

// One virtual USB serial adapter: its identity, its CBUS pins and its line.
// The line runs on the clock it is given: the program's clock, or in a
// station run the clock of the unit that drives this adapter.
class SimAdapter {
 public:
  SimAdapter(Clock& clock, const SimAdapterConfig& config);

  const SimAdapterConfig& config() const { return config_; }
  SimLine& line() { return line_; }
  Clock& clock() { return clock_; }
  std::uint8_t pins() const { return pins_; }
  bool plugged() const { return plugged_; }
  bool isOpen() const { return open_; }

  // Puts a device on the far end of the line.
  void plug(LineDevice* device) { line_.plug(device); }
  // Pulls the adapter out: it leaves the device list and every call on an
  // open handle fails from now on.
  void unplug() { plugged_ = false; }
  // The adapter vanishes after this many more bytes have been written.
  void unplugAfterBytes(std::optional<std::uint32_t> n) { unplugAfter_ = n; }
  // The transmit queue reports bytes pending for ever (a stuck line).
  void setTransmitStuck(bool stuck) { transmitStuck_ = stuck; }
  bool transmitStuck() const { return transmitStuck_; }

  std::uint16_t eepromWord(std::uint32_t address) const;

 private:
  friend class SimulatedDriver;
  SimAdapterConfig config_;
  Clock& clock_;
  SimLine line_;
  ChipIdWords words_;
  std::uint8_t pins_;
  // Another thread's port listing reads these while the adapter's own
  // thread opens, unplugs and closes it.
  std::atomic<bool> plugged_{true};
  std::atomic<bool> open_{false};
  bool transmitStuck_ = false;
  WireTrace* trace_ = nullptr;  // this adapter's own trace, instead of the driver's
  std::optional<std::uint32_t> unplugAfter_;
  std::uint32_t readTimeoutMs_ = 0;
};

// The driver over any number of simulated adapters, listed in the order they
// were added (device-index order).
//
// Several threads may drive different adapters at once (a station run): the
// handle table and each adapter's open and plugged state are shared and
// locked; everything else of an adapter (its line, pins and device) belongs
// to the one thread that opened it. No lock is held while a call waits on the
// line. Each such thread lists adapters through its own SimDriverView, as
// each program thread on real adapters has its own libftdi1 context.
class SimulatedDriver final : public AdapterDriver {
 public:
  explicit SimulatedDriver(Clock& clock) : clock_(clock) {}

  // Adds an adapter whose line runs on the driver's clock, or on its own.
  // Adapters are added before anyone uses the driver.
  SimAdapter& addAdapter(const SimAdapterConfig& config);
  SimAdapter& addAdapter(const SimAdapterConfig& config, Clock& lineClock);
  std::vector<std::unique_ptr<SimAdapter>>& adapters() { return adapters_; }
  SimAdapter* adapterOf(AdapterHandle h);

  // Writes every event to the trace, also the program's fixed waits on the
  // clock. Pass nullptr to stop.
  void setTrace(WireTrace* trace);
  // Writes the events of one adapter to its own trace instead, with the fixed
  // waits on that adapter's clock when it has its own. nullptr stops.
  void setAdapterTrace(SimAdapter& adapter, WireTrace* trace);
  // A NOTE line about an adapter (what its device did), stamped `at`.
  void note(const SimAdapter& adapter, Clock::TimePoint at, const std::string& text);

  // Plugs an unplugged adapter back in. Handles from before are gone for
  // good, as with a real adapter; it has to be opened again.
  void replug(SimAdapter& adapter);

  // The listing calls on an adapter named directly rather than by device
  // index: a SimDriverView resolves the index in its own list.
  std::vector<SimAdapter*> pluggedAdapters() const;
  DriverStatus describe(const SimAdapter& adapter, int index, DeviceDetail& detail) const;
  DriverStatus peekEepromOf(const SimAdapter& adapter, std::uint32_t wordAddress, std::uint16_t& word) const;
  DriverStatus openAdapter(SimAdapter& adapter, AdapterHandle& handle);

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
  SimAdapter* listed(int index) const;
  // The adapter behind a handle, or why the call fails.
  DriverStatus resolve(AdapterHandle h, SimAdapter*& adapter);
  std::string nameOf(const SimAdapter* a) const;
  void trace(const SimAdapter* a, const std::string& what);
  void traceBytes(const SimAdapter* a, const std::string& what, std::span<const std::uint8_t> data,
                  std::optional<Clock::TimePoint> at = std::nullopt);

  WireTrace* traceOf(const SimAdapter* a) const { return a->trace_ ? a->trace_ : trace_; }

  Clock& clock_;
  std::vector<std::unique_ptr<SimAdapter>> adapters_;
  mutable std::mutex mutex_;  // guards handles_, nextHandle_ and the open/plugged changes
  std::map<AdapterHandle, SimAdapter*> handles_;
  AdapterHandle nextHandle_ = 1;
  WireTrace* trace_ = nullptr;
};

}  // namespace navk::sim
