#include "app/unit_backend.h"

#include "sim/sim_options.h"

namespace navk::app {

namespace {

// A unit on a real adapter: two libusb contexts (its listing's, and its open
// adapter's), each with an event and a timer descriptor; the adapter's device
// node; a second node while it reads chip IDs; the /proc scan for holders of
// serial ports (two folders).
constexpr int kRealAdapterFiles = 8;
// Any unit: an input file it reads (HEX, settings, catalogue) or a file it
// saves (the file and its folder).
constexpr int kCommandFiles = 2;

std::unique_ptr<UnitBackend> realUnit(const std::string& traceFile, std::string& error) {
  auto unit = std::make_unique<UnitBackend>();
  unit->ownClock = std::make_unique<RealClock>();
  unit->clock = unit->ownClock.get();
  // A driver of its own: libftdi1 and libusb contexts are not shared between
  // threads.
  unit->ftdi = std::make_unique<FtdiDriver>(*unit->clock);
  unit->driver = unit->ftdi.get();
  if (traceFile.empty()) return unit;
  error = traceRealDriver(*unit->ftdi, *unit->clock, traceFile, unit->trace, unit->tracing);
  if (!error.empty()) return nullptr;
  unit->driver = unit->tracing.get();
  return unit;
}

std::unique_ptr<UnitBackend> simulatedUnit(sim::SimWorld& world, std::uint32_t portId, const std::string& traceFile,
                                           std::string& error) {
  auto unit = std::make_unique<UnitBackend>();
  unit->simView = std::make_unique<sim::SimDriverView>(world.simDriver());
  unit->driver = unit->simView.get();
  for (std::size_t i = 0; i < world.adapterCount(); ++i) {
    if (world.adapter(i).config().portId != portId) continue;
    unit->clock = &world.unitClock(i);
    if (!traceFile.empty()) error = world.traceUnitToFile(i, traceFile);
    return error.empty() ? std::move(unit) : nullptr;
  }
  unit->ownClock = sim::makeSimClock(world.config());
  unit->clock = unit->ownClock.get();
  if (!traceFile.empty()) {
    // Nothing goes over a line for this unit, but its trace exists as asked.
    unit->trace = sim::WireTrace::toFile(traceFile);
    if (!unit->trace) {
      error = "cannot write the trace file " + traceFile;
      return nullptr;
    }
  }
  return unit;
}

}  // namespace

int filesPerUnit(const Backend& station, bool traced) {
  // The simulated world keeps its adapters and devices in memory.
  return (station.world ? 0 : kRealAdapterFiles) + kCommandFiles + (traced ? 1 : 0);
}

std::unique_ptr<UnitBackend> makeUnitBackend(Backend& station, std::uint32_t portId, const std::string& traceFile,
                                             std::string& error) {
  if (station.world) return simulatedUnit(*station.world, portId, traceFile, error);
  return realUnit(traceFile, error);
}

}  // namespace navk::app
