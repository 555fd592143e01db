#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/adapter_driver.h"
#include "platform/clock.h"
#include "app/tracing_driver.h"
#include "platform/ftdi_driver.h"
#include "replay/replay_driver.h"
#include "sim/sim_world.h"

namespace navk::app {

// What a program runs on: real adapters through libftdi1 on real time, or the
// simulated world (on virtual time with its `fast` switch), with the wire
// trace when asked (for real adapters: what the program sent and received).
struct Backend {
  std::unique_ptr<Clock> clock;
  std::unique_ptr<sim::SimWorld> world;  // when simulated
  std::unique_ptr<FtdiDriver> ftdi;      // when real
  std::unique_ptr<sim::WireTrace> trace;     // real adapters traced
  std::unique_ptr<TracingDriver> tracing;    // around the real driver
  std::unique_ptr<replay::ReplayDriver> replay;  // when replaying a trace
  AdapterDriver* driver = nullptr;
};

// Puts a TracingDriver that writes to `path` around a real driver; the
// driver's hints go into the trace as well as to the console. Returns the
// error text, empty on success.
std::string traceRealDriver(FtdiDriver& ftdi, Clock& clock, const std::string& path,
                            std::unique_ptr<sim::WireTrace>& trace, std::unique_ptr<TracingDriver>& tracing);

// Builds the backend; `--simulate=replay=FILE` replays a recorded trace on
// virtual time (no trace of its own: a replay writes nothing). On a bad option text or trace file returns nullptr with
// the reason. For a station (several units at once, unit_backend.h) the
// simulated world gives every usable adapter its own clock, and traces are
// the units' own.
std::unique_ptr<Backend> makeBackend(bool simulate, const std::string& simOptions, const std::string& traceFile,
                                     std::string& error, bool station = false);

}  // namespace navk::app
