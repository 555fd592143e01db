/*
 * Builds the simulated world from a SimConfig. build adds adapters to the SimulatedDriver in a
 * fixed order (foreign, usable, held), so the listing follows that order. It then plugs a
 * NavkDevice, loaded from its saved state, into each of the first `devices` usable adapters. The
 * world owns the devices, the per-unit clocks and the traces, while the driver holds only pointers
 * to them. For that reason the destructor detaches traces and devices from the driver before the
 * members are destroyed.
 */
#include "sim/sim_world.h"

#include <algorithm>

namespace navk::sim {

namespace {

// Places in the default port-ID sequence for the extra adapters, far from
// the usable ones.
constexpr int kForeignPortIdBase = 100;
// With at most kMaxExtraAdapters of each kind, foreign adapters take places 100..109 and held ones
// 200..209, clear of the usable places 0..99.
constexpr int kHeldPortIdBase = 200;

}  // namespace

SimWorld::SimWorld(const SimConfig& config, Clock& clock) : config_(config), driver_(clock) {}

std::unique_ptr<SimWorld> SimWorld::create(const SimConfig& config, Clock& clock, std::string& error) {
  return build(config, clock, false, error);
}

std::unique_ptr<SimWorld> SimWorld::createStation(const SimConfig& config, Clock& clock, std::string& error) {
  return build(config, clock, true, error);
}

std::unique_ptr<SimWorld> SimWorld::build(const SimConfig& config, Clock& clock, bool clockPerUnit,
                                          std::string& error) {
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<SimWorld> world(new SimWorld(config, clock));
  SimulatedDriver& driver = world->driver_;

  for (int i = 0; i < config.foreign; ++i) {
    driver.addAdapter(SimAdapterConfig{ChipType::Ft2232H, defaultPortId(kForeignPortIdBase + i)});
  }
  for (int i = 0; i < config.adapters; ++i) {
    // Configured IDs go to the first adapters; the rest take the default ID for their place i.
    const std::uint32_t id = static_cast<std::size_t>(i) < config.portIds.size() ? config.portIds[i] : defaultPortId(i);
    Clock* lineClock = &clock;
    if (clockPerUnit) {
      // In a station each usable adapter gets its own clock, which the world keeps alive.
      world->unitClocks_.push_back(makeSimClock(config));
      lineClock = world->unitClocks_.back().get();
    }
    world->usable_.push_back(&driver.addAdapter(SimAdapterConfig{config.chip, id}, *lineClock));
  }
  for (int i = 0; i < config.held; ++i) {
    driver.addAdapter(SimAdapterConfig{ChipType::Ft232R, defaultPortId(kHeldPortIdBase + i), true});
  }

  // The min keeps the index inside usable_ even if devices exceeds adapters.
  const int deviceCount = config.devices < 0 ? config.adapters : std::min(config.devices, config.adapters);
  for (int i = 0; i < deviceCount; ++i) {
    SimAdapter& adapter = *world->usable_[static_cast<std::size_t>(i)];
    const UnitSetup unit = unitSetup(config, i);
    auto device = std::make_unique<NavkDevice>(unit.device, adapter.config().initialPins);
    // On failure the partly built world is destroyed, and its destructor unplugs the devices
    // plugged so far.
    if (std::string e = device->loadPersistedState(); !e.empty()) {
      error = e;
      return nullptr;
    }
    // The sink holds the driver and adapter by reference; both live inside the world that also
    // owns the device.
    device->setNoteSink([&driver, &adapter](Clock::TimePoint at, const std::string& text) {
      driver.note(adapter, at, text);
    });
    adapter.plug(device.get());
    if (unit.unplugAfterBytes) adapter.unplugAfterBytes(unit.unplugAfterBytes);
    world->devices_.push_back(std::move(device));
  }
  // One slot per usable adapter, so the at(i) in traceUnitToFile lines up with adapter(i).
  world->unitTraces_.resize(world->usable_.size());
  // With no devices unitSetup never runs, so the plain unplug fault is applied to the first usable
  // adapter here instead.
  if (deviceCount == 0 && config.unplugAfterBytes && !world->usable_.empty()) {
    world->usable_[0]->unplugAfterBytes(config.unplugAfterBytes);
  }
  return world;
}

SimWorld::~SimWorld() {
  // The clocks outlive the traces; they must not call into a dead one.
  driver_.setTrace(nullptr);
  for (SimAdapter* a : usable_) {
    driver_.setAdapterTrace(*a, nullptr);
    // devices_ is destroyed before driver_, so unplugging here keeps the adapters from pointing at
    // deleted devices.
    a->plug(nullptr);
  }
}

std::string SimWorld::traceToFile(const std::string& path) {
  auto trace = WireTrace::toFile(path);
  if (!trace) return "cannot write the trace file " + path;
  // The driver switches to the new trace before the assignment releases any older file trace, so
  // it never points at a closed one.
  driver_.setTrace(trace.get());
  fileTrace_ = std::move(trace);
  return {};
}

std::string SimWorld::traceUnitToFile(std::size_t i, const std::string& path) {
  auto trace = WireTrace::toFile(path);
  if (!trace) return "cannot write the trace file " + path;
  driver_.setAdapterTrace(adapter(i), trace.get());
  unitTraces_.at(i) = std::move(trace);  // each unit's thread touches its own place only
  return {};
}

void SimWorld::setTrace(WireTrace* trace) {
  driver_.setTrace(trace);
  // The owned file trace is dropped only after the driver has let go of it.
  fileTrace_.reset();
}

}  // namespace navk::sim
