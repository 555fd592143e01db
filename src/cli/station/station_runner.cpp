#include "cli/station/station_runner.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "app/unit_backend.h"
#include "cli/command_runner.h"
#include "cli/station/line_streams.h"
#include "cli/station/run_end.h"
#include "cli/station/station_limits.h"
#include "cli/station/station_log.h"
#include "cli/station/unit_run.h"
#include "cli/station/unit_threads.h"

namespace navk::cli {

namespace {

// The adapters to run on: the list given, or every usable adapter listed,
// however many there are.
std::vector<std::uint32_t> selectedPorts(const GlobalOptions& options, app::Backend& backend) {
  std::vector<std::uint32_t> ports = options.ports;
  if (options.allPorts) {
    AdapterAccess lister(*backend.driver, *backend.clock);
    lister.setReach(kNavkctlReach);
    std::vector<PortEntry> entries;
    lister.EnumerateAdapters(lister.searchCapacity(), entries);
    for (const PortEntry& e : entries) ports.push_back(e.portId);
  }
  std::sort(ports.begin(), ports.end());
  ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
  return ports;
}

// The unit's own command line: its adapter, and its own names for the files
// it writes, so that units never write one file.
Invocation unitInvocation(const Invocation& station, std::uint32_t port) {
  Invocation unit = station;
  unit.options.allPorts = false;
  unit.options.ports.clear();
  unit.options.port = port;
  if (!unit.options.traceFile.empty()) unit.options.traceFile = unitFileName(unit.options.traceFile, port);
  for (Command& c : unit.commands) {
    if (c.kind == CommandKind::Save) c.file = unitFileName(c.file, port);
    if (!c.binFile.empty()) c.binFile = unitFileName(c.binFile, port);
  }
  return unit;
}

// One unit, start to end, in its own thread. Nothing it does reaches another
// unit, except its lines through the shared terminal and its log line.
UnitRun runStationUnit(const Invocation& station, app::Backend& backend, std::uint32_t port, SharedTerminal& terminal,
                       StationLog* log) {
  const Invocation invocation = unitInvocation(station, port);
  const std::string prefix = std::to_string(port) + ": ";
  UnitRun run;
  run.record = startedRecord(invocation, port);
  UnitStream out = openUnitStream(terminal, terminal.out(), invocation.options.json ? "" : prefix);
  UnitStream err = openUnitStream(terminal, terminal.err(), prefix);
  if (!out || !err) {
    terminal.write(terminal.err(), prefix + "navkctl: cannot make the unit's output streams\n");
    run.code = run.record.code = ExitCode::Failure;
    logRun(log, run, terminal.err());
    return run;
  }
  std::FILE* errStream = err.get();
  try {
    std::string error;
    const auto unit = app::makeUnitBackend(backend, port, invocation.options.traceFile, error);
    if (unit) {
      AdapterAccess link(*unit->driver, *unit->clock);
      run = runUnit(invocation, link, out.get(), errStream, port);
    } else {
      std::fprintf(errStream, "navkctl: %s\n", error.c_str());
      run.code = run.record.code = ExitCode::Usage;
    }
  } catch (const std::exception& e) {
    std::fprintf(errStream, "navkctl: internal error: %s\n", e.what());
    run.code = run.record.code = ExitCode::Failure;
  }
  logRun(log, run, errStream);
  return run;
}

}  // namespace

std::string unitFileName(const std::string& path, std::uint32_t portId) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= nameStart) dot = path.size();  // no extension, or a hidden file's dot
  return path.substr(0, dot) + "-" + std::to_string(portId) + path.substr(dot);
}

ExitCode runStation(const Invocation& invocation, app::Backend& backend, StationLog* log, std::FILE* out,
                    std::FILE* err) {
  const std::vector<std::uint32_t> ports = selectedPorts(invocation.options, backend);
  if (ports.empty()) {
    std::fprintf(err, "navkctl: no adapter found\n");
    return ExitCode::NoAdapter;
  }

  const int unitFiles = app::filesPerUnit(backend, !invocation.options.traceFile.empty());
  if (const std::string tooMany = fitOpenFileLimit(ports.size(), unitFiles); !tooMany.empty()) {
    std::fprintf(err, "navkctl: %s\n", tooMany.c_str());
    return ExitCode::Usage;
  }

  SharedTerminal terminal(out, err);
  std::vector<UnitRun> units(ports.size());
  {
    UnitThreads threads;
    const bool started = threads.start(units.size(), [&](std::size_t i) {
      units[i] = runStationUnit(invocation, backend, ports[i], terminal, log);
    });
    if (!started) {
      std::fprintf(err,
                   "navkctl: %zu adapters to serve, one thread each, but the system's limit on threads let only %zu "
                   "start (%s); serve them in groups with --port ID,ID,...\n",
                   ports.size(), threads.started(), threads.failure().c_str());
      return ExitCode::Usage;
    }
  }  // every unit has ended

  printSummary(units, invocation.options.json ? err : out);
  nameHalfWritten(units, err);
  return runStatus(units);
}

}  // namespace navk::cli
