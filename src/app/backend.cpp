#include "app/backend.h"

#include "sim/sim_options.h"

namespace navk::app {

std::unique_ptr<Backend> makeBackend(bool simulate, const std::string& simOptions, const std::string& traceFile,
                                     std::string& error) {
  auto backend = std::make_unique<Backend>();
  if (!simulate) {
    backend->clock = std::make_unique<RealClock>();
    backend->ftdi = std::make_unique<FtdiDriver>(*backend->clock);
    backend->driver = backend->ftdi.get();
    if (!traceFile.empty()) {
      backend->trace = sim::WireTrace::toFile(traceFile);
      if (!backend->trace) {
        error = "cannot write the trace file " + traceFile;
        return nullptr;
      }
      backend->tracing = std::make_unique<TracingDriver>(*backend->ftdi, *backend->clock, *backend->trace);
      TracingDriver* tracing = backend->tracing.get();
      // Hints about the adapter (no permission, CBUS pins not configured as
      // GPIO) reach the operator through the console; the trace notes them.
      backend->ftdi->setDiagnosticSink([tracing](const std::string& line) { tracing->note(line); });
      backend->driver = tracing;
    }
    return backend;
  }
  const sim::SimOptionsResult parsed = sim::parseSimOptions(simOptions);
  if (!parsed.ok()) {
    error = parsed.error;
    return nullptr;
  }
  backend->clock = sim::makeSimClock(*parsed.config);
  backend->world = sim::SimWorld::create(*parsed.config, *backend->clock, error);
  if (!backend->world) return nullptr;
  if (!traceFile.empty()) {
    error = backend->world->traceToFile(traceFile);
    if (!error.empty()) return nullptr;
  }
  backend->driver = &backend->world->driver();
  return backend;
}

}  // namespace navk::app
