// navkctl: the command-line companion of navk-manager.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/backend.h"
#include "app/last_resort.h"
#include "app/locale_dir.h"
#include "cli/command_line.h"
#include "cli/doctor_command.h"
#include "cli/help_text.h"
#include "cli/interruption.h"
#include "cli/station/station_log.h"
#include "cli/station/station_runner.h"
#include "cli/station/unit_run.h"
#include "cli/trace_diff_command.h"
#include "common/version.h"
#include "platform/i18n.h"

namespace {

int run(int argc, char** argv) {
  using namespace navk::cli;
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Comparing two traces touches no adapter and has options of its own.
  if (asksForTraceDiff(args)) return runTraceDiff(args, stdout, stderr);
  const ParsedCommandLine parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.invocation) {
    std::fprintf(stderr, "navkctl: %s\n%s", parsed.error.c_str(), kUsageHint);
    return exitStatus(ExitCode::Usage);
  }
  const Invocation& invocation = *parsed.invocation;
  if (invocation.options.help) {
    std::fputs(kManual, stdout);
    return 0;
  }
  if (invocation.options.version) {
    std::printf("navkctl %s\n", navk::versionText().c_str());
    return 0;
  }

  const auto chooseLanguage = [&invocation] {
    navk::bindCatalogue(navk::app::localeDir());
    navk::selectLanguage(invocation.options.language.empty() ? navk::defaultLanguage() : invocation.options.language);
  };

  // The set-up check opens no adapter and needs no backend.
  if (invocation.commands.front().kind == CommandKind::Doctor) {
    chooseLanguage();
    return exitStatus(runDoctor(invocation.options, stdout, stderr));
  }

  // From here on a signal stops the run in order, never the process itself.
  const SignalCatcher signals(stderr);

  // The log first: a run it refuses leaves no trace file behind, and one
  // refused for any reason leaves no new, empty log.
  std::unique_ptr<StationLog> log;
  if (!openStationLog(invocation.options.logFile, log, stderr)) return exitStatus(ExitCode::InvalidFile);

  // A station's units write traces of their own.
  const bool station = invocation.options.stationRun();
  std::string error;
  const auto backend = navk::app::makeBackend(invocation.options.simulate, invocation.options.simulateOptions,
                                              station ? std::string() : invocation.options.traceFile, error, station);
  if (!backend) {
    std::fprintf(stderr, "navkctl: %s\n", error.c_str());
    return exitStatus(ExitCode::Usage);
  }
  chooseLanguage();
  // A replay's difference is told when it happens, next to what it made fail.
  if (backend->replay) {
    backend->replay->setReporter([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
  }

  const ExitCode code = station ? runStation(invocation, *backend, log.get(), stdout, stderr)
                               : runSingle(invocation, *backend, log.get(), stdout, stderr);
  // A replay whose program did less than the recording did not replay it either.
  if (backend->replay && backend->replay->finish()) return exitStatus(ExitCode::ReplayDiverged);
  return exitStatus(code);
}

}  // namespace

int main(int argc, char** argv) {
  // The runner closes the adapter as it unwinds.
  return navk::app::runGuarded("navkctl", stderr, [&] { return run(argc, argv); });
}
