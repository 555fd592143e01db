#include "cli/station/station_runner.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "app/unit_backend.h"
#include "cli/station/line_streams.h"
#include "cli/station/station_log.h"
#include "cli/station/unit_run.h"
#include "cli/wall_time.h"

namespace navk::cli {

namespace {

struct Unit {
  std::uint32_t port = 0;
  UnitRun run;
};

// The adapters to run on: the list given, or every usable adapter listed.
std::vector<std::uint32_t> selectedPorts(const GlobalOptions& options, app::Backend& backend) {
  std::vector<std::uint32_t> ports = options.ports;
  if (options.allPorts) {
    AdapterAccess lister(*backend.driver, *backend.clock);
    std::vector<PortEntry> entries;
    lister.EnumerateAdapters(kSearchCapacity, entries);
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
  run.record.time = isoTime(std::chrono::system_clock::now());
  run.record.port = port;
  run.record.commands = commandsText(invocation.commands);
  UnitStream out = openUnitStream(terminal, terminal.out(), invocation.options.json ? "" : prefix);
  UnitStream err = openUnitStream(terminal, terminal.err(), prefix);
  if (!out || !err) {
    terminal.write(terminal.err(), prefix + "navkctl: cannot make the unit's output streams\n");
    run.code = run.record.code = ExitCode::Failure;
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
  run.code = logRun(log, run, errStream);
  return run;
}

std::string durationText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

void printSummary(const std::vector<Unit>& units, std::FILE* stream) {
  std::fprintf(stream, "%-10s  %-11s  %-8s  %-19s  %4s  %s\n", "port", "hardware ID", "firmware", "result", "exit",
               "duration");
  for (const Unit& u : units) {
    const UnitRecord& r = u.run.record;
    const std::string id = r.hardwareId ? std::to_string(*r.hardwareId) : "-";
    const std::string firmware = r.firmwareAfter.empty() ? "-" : r.firmwareAfter;
    std::fprintf(stream, "%-10u  %-11s  %-8s  %-19s  %4d  %s\n", u.port, id.c_str(), firmware.c_str(),
                 outcomeName(u.run.code), exitStatus(u.run.code), durationText(r.seconds).c_str());
  }
  std::fflush(stream);
}

}  // namespace

std::string unitFileName(const std::string& path, std::uint32_t portId) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= nameStart) dot = path.size();  // no extension, or a hidden file's dot
  return path.substr(0, dot) + "-" + std::to_string(portId) + path.substr(dot);
}

ExitCode runStation(const Invocation& invocation, app::Backend& backend, std::FILE* out, std::FILE* err) {
  std::unique_ptr<StationLog> log;
  if (!openStationLog(invocation.options.logFile, log, err)) return ExitCode::InvalidFile;
  const std::vector<std::uint32_t> ports = selectedPorts(invocation.options, backend);
  if (ports.empty()) {
    std::fprintf(err, "navkctl: no adapter found\n");
    return ExitCode::NoAdapter;
  }

  SharedTerminal terminal(out, err);
  std::vector<Unit> units(ports.size());
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < ports.size(); ++i) {
      units[i].port = ports[i];
      threads.emplace_back([&, i] {
        units[i].run = runStationUnit(invocation, backend, ports[i], terminal, log.get());
      });
    }
  }  // every unit has ended

  printSummary(units, invocation.options.json ? err : out);
  for (const Unit& u : units) {
    if (u.run.code != ExitCode::Ok) return u.run.code;
  }
  return ExitCode::Ok;
}

}  // namespace navk::cli
