// The simulator's state file: what it accepts comes back unchanged through
// writing and reading again.
#include <string>

#include "fuzz_support.h"
#include "sim/device_state.h"

using namespace navk;

// The one file object is static, so it is reused across inputs, and each input is written into it
// before it is loaded.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::MemoryFile file;
  const std::string text(reinterpret_cast<const char*>(data), size);

  // Parsing starts from a factory state, so fields the text leaves out still hold defined values
  // for the round trip below.
  sim::DeviceState state = sim::factoryState(1, 2, 3);
  const std::string error = sim::parseState(text, state);

  file.set(text);
  sim::DeviceState loaded;
  const sim::LoadResult result = sim::loadState(file.path(), loaded);
  // Loading the same bytes from a file must succeed exactly when parsing the text reported no
  // error.
  FUZZ_CHECK((result.outcome == sim::LoadOutcome::Loaded) == error.empty());
  if (!error.empty()) return 0;

  const std::string written = sim::formatState(state);
  sim::DeviceState again;
  FUZZ_CHECK(sim::parseState(written, again).empty());
  FUZZ_CHECK(again.memory == state.memory && again.program == state.program);
  FUZZ_CHECK(again.firmwareVersion == state.firmwareVersion && again.firmwareValid == state.firmwareValid);
  FUZZ_CHECK(loaded.memory == state.memory && loaded.program == state.program);
  FUZZ_CHECK(sim::formatState(again) == written);
  return 0;
}
