#include "app/backend.h"

#include "sim/sim_options.h"

namespace navk::app {

std::string traceRealDriver(FtdiDriver& ftdi, Clock& clock, const std::string& path,
                            std::unique_ptr<sim::WireTrace>& trace, std::unique_ptr<TracingDriver>& tracing) {
  trace = sim::WireTrace::toFile(path);
  if (!trace) return "cannot write the trace file " + path;
  tracing = std::make_unique<TracingDriver>(ftdi, clock, *trace);
  TracingDriver* traced = tracing.get();
  ftdi.setDiagnosticSink([traced](const std::string& line) { traced->note(line); });
  return {};
}

std::unique_ptr<Backend> makeBackend(bool simulate, const std::string& simOptions, const std::string& traceFile,
                                     std::string& error, bool station) {
  auto backend = std::make_unique<Backend>();
  if (!simulate) {
    backend->clock = std::make_unique<RealClock>();
    backend->ftdi = std::make_unique<FtdiDriver>(*backend->clock);
    backend->driver = backend->ftdi.get();
    if (!traceFile.empty()) {
      // Hints about the adapter reach the operator through the console; the
      // trace notes them too.
      error = traceRealDriver(*backend->ftdi, *backend->clock, traceFile, backend->trace, backend->tracing);
      if (!error.empty()) return nullptr;
      backend->driver = backend->tracing.get();
    }
    return backend;
  }
  if (const auto replayFile = sim::replayTraceOf(simOptions)) {
    if (!traceFile.empty() || station) {
      error = "a replay plays one recorded unit and writes no trace: --trace and several ports do not go with it";
      return nullptr;
    }
    replay::TraceParse trace = replay::readTrace(*replayFile);
    if (!trace.ok()) {
      error = trace.error;
      return nullptr;
    }
    auto clock = std::make_unique<VirtualClock>();
    backend->replay = std::make_unique<replay::ReplayDriver>(std::move(*trace.trace), *clock);
    backend->clock = std::move(clock);
    backend->driver = backend->replay.get();
    return backend;
  }
  const sim::SimOptionsResult parsed = sim::parseSimOptions(simOptions);
  if (!parsed.ok()) {
    error = parsed.error;
    return nullptr;
  }
  backend->clock = sim::makeSimClock(*parsed.config);
  backend->world = station ? sim::SimWorld::createStation(*parsed.config, *backend->clock, error)
                           : sim::SimWorld::create(*parsed.config, *backend->clock, error);
  if (!backend->world) return nullptr;
  if (!traceFile.empty()) {
    error = backend->world->traceToFile(traceFile);
    if (!error.empty()) return nullptr;
  }
  backend->driver = &backend->world->driver();
  return backend;
}

}  // namespace navk::app
