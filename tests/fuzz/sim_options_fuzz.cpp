// The simulator's option string, and the world built from what it accepts.
#include <string>

#include "fuzz_support.h"
#include "platform/clock.h"
#include "sim/sim_options.h"
#include "sim/sim_world.h"

using namespace navk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const sim::SimOptionsResult result = sim::parseSimOptions(text);
  FUZZ_CHECK(result.ok() == result.error.empty());
  if (!result.ok()) return 0;

  sim::SimConfig config = *result.config;
  FUZZ_CHECK(config.adapters >= 0 && config.adapters <= sim::kMaxSimAdapters);
  FUZZ_CHECK(config.foreign >= 0 && config.foreign <= sim::kMaxExtraAdapters);
  FUZZ_CHECK(config.held >= 0 && config.held <= sim::kMaxExtraAdapters);
  FUZZ_CHECK(config.devices >= -1 && config.devices <= config.adapters);
  FUZZ_CHECK(config.portIds.size() <= static_cast<std::size_t>(config.adapters));

  // The world, without the state file (that has a fuzzer of its own).
  config.device.statePath.clear();
  VirtualClock clock;
  std::string error;
  const auto world = sim::SimWorld::create(config, clock, error);
  FUZZ_CHECK(world);
  return 0;
}
