#include "cli/station/unit_run.h"

#include <exception>

#include "cli/command_runner.h"
#include "cli/station/run_end.h"
#include "cli/station/station_log.h"
#include "cli/wall_time.h"

namespace navk::cli {

UnitRecord startedRecord(const Invocation& invocation, std::optional<std::uint32_t> port) {
  UnitRecord record;
  record.time = isoTime(std::chrono::system_clock::now());
  record.port = port;
  record.commands = commandsText(invocation.commands);
  return record;
}

UnitRun runUnit(const Invocation& invocation, AdapterAccess& link, std::FILE* out, std::FILE* err,
                std::optional<std::uint32_t> reportPort) {
  const auto startedAt = std::chrono::system_clock::now();
  Clock& clock = link.clock();
  const Clock::TimePoint start = clock.now();
  CommandRunner runner(invocation, link, out, err, reportPort);
  UnitRun run;
  run.code = runner.run();
  run.signalled = runner.signalled();
  run.halfWritten = runner.halfWritten();
  const double seconds = std::chrono::duration<double>(clock.now() - start).count();
  run.record = recordOf(runner, invocation, run.code, startedAt, seconds);
  return run;
}

void logRun(StationLog* log, UnitRun& run, std::FILE* err) {
  if (!log) return;
  const std::string error = log->append(run.record);
  if (error.empty()) return;
  run.logged = false;
  std::fprintf(err, "navkctl: %s\n", error.c_str());
  std::fflush(err);
}

bool openStationLog(const std::string& path, std::unique_ptr<StationLog>& log, std::FILE* err) {
  if (path.empty()) return true;
  std::string error;
  log = StationLog::open(path, error);
  if (!log) std::fprintf(err, "navkctl: %s\n", error.c_str());
  return log != nullptr;
}

ExitCode runSingle(const Invocation& invocation, app::Backend& backend, StationLog* log, std::FILE* out,
                   std::FILE* err) {
  UnitRun run;
  run.record = startedRecord(invocation, invocation.options.port);
  try {
    AdapterAccess link(*backend.driver, *backend.clock);
    run = runUnit(invocation, link, out, err, std::nullopt);
  } catch (const std::exception& e) {
    // The unit started, so it gets its line, as a station's unit does.
    std::fprintf(err, "navkctl: unexpected error: %s\n", e.what());
    run.code = run.record.code = ExitCode::Failure;
  }
  logRun(log, run, err);
  const std::vector<UnitRun> units{run};
  if (run.signalled) {
    printSummary(units, invocation.options.json ? err : out);
    nameHalfWritten(units, err);
  }
  return runStatus(units);
}

}  // namespace navk::cli
