#include "cli/station/unit_run.h"

#include "cli/command_runner.h"
#include "cli/station/station_log.h"

namespace navk::cli {

UnitRun runUnit(const Invocation& invocation, AdapterAccess& link, std::FILE* out, std::FILE* err,
                std::optional<std::uint32_t> reportPort) {
  const auto startedAt = std::chrono::system_clock::now();
  Clock& clock = link.clock();
  const Clock::TimePoint start = clock.now();
  CommandRunner runner(invocation, link, out, err, reportPort);
  UnitRun run;
  run.code = runner.run();
  const double seconds = std::chrono::duration<double>(clock.now() - start).count();
  run.record = recordOf(runner, invocation, run.code, startedAt, seconds);
  return run;
}

ExitCode logRun(StationLog* log, const UnitRun& run, std::FILE* err) {
  if (!log) return run.code;
  const std::string error = log->append(run.record);
  if (error.empty()) return run.code;
  std::fprintf(err, "navkctl: %s\n", error.c_str());
  std::fflush(err);
  return run.code == ExitCode::Ok ? ExitCode::InvalidFile : run.code;
}

bool openStationLog(const std::string& path, std::unique_ptr<StationLog>& log, std::FILE* err) {
  if (path.empty()) return true;
  std::string error;
  log = StationLog::open(path, error);
  if (!log) std::fprintf(err, "navkctl: %s\n", error.c_str());
  return log != nullptr;
}

ExitCode runSingle(const Invocation& invocation, app::Backend& backend, std::FILE* out, std::FILE* err) {
  std::unique_ptr<StationLog> log;
  if (!openStationLog(invocation.options.logFile, log, err)) return ExitCode::InvalidFile;
  AdapterAccess link(*backend.driver, *backend.clock);
  return logRun(log.get(), runUnit(invocation, link, out, err, std::nullopt), err);
}

}  // namespace navk::cli
