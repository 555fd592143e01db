#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/adapter_driver.h"
#include "platform/clock.h"
#include "sim/navk_device.h"
#include "sim/sim_driver.h"
#include "sim/sim_options.h"
#include "sim/wire_trace.h"

namespace navk::sim {

// Everything the simulation consists of, built from one SimConfig: the
// driver with its adapters (adapters of a foreign chip first, then the
// usable ones, then those held by another program) and a device on each
// usable adapter. The programs see only the driver.
class SimWorld {
 public:
  // Builds the world. Returns nullptr and an error text when the device's
  // state file exists but cannot be read.
  static std::unique_ptr<SimWorld> create(const SimConfig& config, Clock& clock, std::string& error);
  // The same world for a station, where one thread drives each usable
  // adapter: each of them runs on a clock of its own (virtual with `fast`),
  // which that thread's session uses too; `clock` serves the port listing.
  static std::unique_ptr<SimWorld> createStation(const SimConfig& config, Clock& clock, std::string& error);
  ~SimWorld();
  SimWorld(const SimWorld&) = delete;
  SimWorld& operator=(const SimWorld&) = delete;

  AdapterDriver& driver() { return driver_; }
  SimulatedDriver& simDriver() { return driver_; }
  const SimConfig& config() const { return config_; }

  // The usable adapters, in device-index order.
  std::size_t adapterCount() const { return usable_.size(); }
  SimAdapter& adapter(std::size_t i) { return *usable_.at(i); }
  // The device on usable adapter i; nullptr when that adapter has none.
  NavkDevice* device(std::size_t i) { return i < devices_.size() ? devices_[i].get() : nullptr; }
  // The clock usable adapter i runs on: its own in a station world.
  Clock& unitClock(std::size_t i) { return adapter(i).clock(); }

  // Writes the wire trace to a file (`--trace FILE`); returns an error text,
  // empty on success.
  std::string traceToFile(const std::string& path);
  // Writes the wire trace to a trace the caller keeps (tests); nullptr stops.
  void setTrace(WireTrace* trace);
  // A trace of one usable adapter alone, with the waits of its own clock:
  // the trace of one unit in a station world. Returns an error text.
  std::string traceUnitToFile(std::size_t i, const std::string& path);

 private:
  SimWorld(const SimConfig& config, Clock& clock);
  static std::unique_ptr<SimWorld> build(const SimConfig& config, Clock& clock, bool clockPerUnit,
                                         std::string& error);

  SimConfig config_;
  std::vector<std::unique_ptr<Clock>> unitClocks_;  // station worlds; outlive the driver's adapters
  SimulatedDriver driver_;
  std::vector<SimAdapter*> usable_;
  std::vector<std::unique_ptr<NavkDevice>> devices_;
  std::unique_ptr<WireTrace> fileTrace_;
  std::vector<std::unique_ptr<WireTrace>> unitTraces_;  // one place per usable adapter
};

}  // namespace navk::sim
