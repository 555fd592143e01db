#include "sim/sim_world.h"

#include <algorithm>

namespace navk::sim {

namespace {

// Places in the default port-ID sequence for the extra adapters, far from
// the usable ones.
constexpr int kForeignPortIdBase = 100;
constexpr int kHeldPortIdBase = 200;

}  // namespace

SimWorld::SimWorld(const SimConfig& config, Clock& clock) : config_(config), driver_(clock) {}

std::unique_ptr<SimWorld> SimWorld::create(const SimConfig& config, Clock& clock, std::string& error) {
  std::unique_ptr<SimWorld> world(new SimWorld(config, clock));
  SimulatedDriver& driver = world->driver_;

  for (int i = 0; i < config.foreign; ++i) {
    driver.addAdapter(SimAdapterConfig{ChipType::Ft2232H, defaultPortId(kForeignPortIdBase + i)});
  }
  for (int i = 0; i < config.adapters; ++i) {
    const std::uint32_t id = static_cast<std::size_t>(i) < config.portIds.size() ? config.portIds[i] : defaultPortId(i);
    world->usable_.push_back(&driver.addAdapter(SimAdapterConfig{config.chip, id}));
  }
  for (int i = 0; i < config.held; ++i) {
    driver.addAdapter(SimAdapterConfig{ChipType::Ft232R, defaultPortId(kHeldPortIdBase + i), true});
  }

  const int deviceCount = config.devices < 0 ? config.adapters : std::min(config.devices, config.adapters);
  for (int i = 0; i < deviceCount; ++i) {
    SimAdapter& adapter = *world->usable_[static_cast<std::size_t>(i)];
    DeviceConfig dc = config.device;
    dc.seed += static_cast<std::uint64_t>(i);  // each device measures its own scene
    if (i > 0) dc.statePath.clear();           // only the first device keeps its state
    auto device = std::make_unique<NavkDevice>(dc, adapter.config().initialPins);
    if (std::string e = device->loadPersistedState(); !e.empty()) {
      error = e;
      return nullptr;
    }
    device->setNoteSink([&driver, &adapter](Clock::TimePoint at, const std::string& text) {
      driver.note(adapter, at, text);
    });
    adapter.plug(device.get());
    world->devices_.push_back(std::move(device));
  }
  if (config.unplugAfterBytes && !world->usable_.empty()) world->usable_[0]->unplugAfterBytes(config.unplugAfterBytes);
  return world;
}

SimWorld::~SimWorld() {
  // The clock outlives the world; it must not call into a dead trace.
  driver_.setTrace(nullptr);
  for (SimAdapter* a : usable_) a->plug(nullptr);
}

std::string SimWorld::traceToFile(const std::string& path) {
  auto trace = WireTrace::toFile(path);
  if (!trace) return "cannot write the trace file " + path;
  driver_.setTrace(trace.get());
  fileTrace_ = std::move(trace);
  return {};
}

void SimWorld::setTrace(WireTrace* trace) {
  driver_.setTrace(trace);
  fileTrace_.reset();
}

}  // namespace navk::sim
