#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/adapter_driver.h"
#include "platform/clock.h"
#include "sim/navk_device.h"

namespace navk::sim {

// A key given for one usable adapter and its device only, "unit2.fault=silent":
// unit 2 is the second usable adapter.
struct UnitOption {
  int unit = 0;  // from 1
  std::string key;
  std::string value;
  bool hasValue = false;
};

// The simulated world: which adapters are attached, which device sits on
// them and how it misbehaves. Both programs take it as the text after
// `--simulate=`; docs/simulator.md lists every key.
struct SimConfig {
  int adapters = 1;                    // usable adapters, each with a device
  ChipType chip = ChipType::Ft232R;    // their chip type
  std::vector<std::uint32_t> portIds;  // for the first adapters; the rest get defaults
  int foreign = 0;                     // adapters of a chip without CBUS pins, listed first
  int held = 0;                        // adapters another program holds open, listed last
  int devices = -1;                    // how many usable adapters have a device; -1: all
  DeviceConfig device;                 // identity, seed, state file, faults
  std::optional<std::uint32_t> unplugAfterBytes;  // the first adapter vanishes after this many bytes
  std::vector<UnitOption> unitOptions;  // checked when parsed; unitSetup applies them
  bool fast = false;                   // run on virtual time
};

// The device and the unplug fault of one usable adapter.
struct UnitSetup {
  DeviceConfig device;
  std::optional<std::uint32_t> unplugAfterBytes;
};

// What usable adapter `index` (from 0) gets: the keys for every device, its
// own seed (seed + index), the state file and the unplug fault when it is the
// first, then its own unitN. keys, which win.
UnitSetup unitSetup(const SimConfig& config, int index);

// Limits of the option values. Usable adapters stay below the places of the
// foreign and held adapters' default port IDs (100 and 200), so that every
// default port ID names one adapter.
constexpr int kMaxSimAdapters = 100;
constexpr int kMaxExtraAdapters = 10;

// The port ID the adapter at a given place gets when none is configured.
std::uint32_t defaultPortId(int index);

// Either a configuration or the reason the text was refused.
struct SimOptionsResult {
  std::optional<SimConfig> config;
  std::string error;
  bool ok() const { return config.has_value(); }
};

// Parses "key=value,key=value,...". An empty text gives the defaults: one
// FT232R adapter with one device, firmware 23, hardware ID 42, required
// manager version 14.
SimOptionsResult parseSimOptions(std::string_view text);

// "replay=FILE": the program runs on a recorded wire trace instead of the
// simulated world (replay/replay_driver.h). The key stands alone, so the
// file name may hold commas. Gives the file, or nothing for any other text.
std::optional<std::string> replayTraceOf(std::string_view text);

// Parses one fault list ("checksum+short:2"), adding to `faults`; returns an
// error text, empty on success.
std::string parseFaultList(std::string_view text, DeviceFaults& faults,
                           std::optional<std::uint32_t>& unplugAfterBytes);

// The clock the programs should run on: virtual time with `fast`, real time
// otherwise.
std::unique_ptr<Clock> makeSimClock(const SimConfig& config);

}  // namespace navk::sim
