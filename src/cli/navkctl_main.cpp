// navkctl: the command-line companion of navk-manager.
#include <cstdio>
#include <string>
#include <vector>

#include "app/backend.h"
#include "app/last_resort.h"
#include "app/locale_dir.h"
#include "cli/command_line.h"
#include "cli/help_text.h"
#include "cli/station/station_runner.h"
#include "cli/station/unit_run.h"
#include "common/version.h"
#include "platform/i18n.h"

namespace {

int run(int argc, char** argv) {
  using namespace navk::cli;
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

  // A station's units write traces of their own.
  const bool station = invocation.options.stationRun();
  std::string error;
  const auto backend = navk::app::makeBackend(invocation.options.simulate, invocation.options.simulateOptions,
                                              station ? std::string() : invocation.options.traceFile, error, station);
  if (!backend) {
    std::fprintf(stderr, "navkctl: %s\n", error.c_str());
    return exitStatus(ExitCode::Usage);
  }
  navk::bindCatalogue(navk::app::localeDir());
  navk::selectLanguage(invocation.options.language.empty() ? navk::defaultLanguage() : invocation.options.language);

  const ExitCode code = station ? runStation(invocation, *backend, stdout, stderr)
                               : runSingle(invocation, *backend, stdout, stderr);
  return exitStatus(code);
}

}  // namespace

int main(int argc, char** argv) {
  // The runner closes the adapter as it unwinds.
  return navk::app::runGuarded("navkctl", stderr, [&] { return run(argc, argv); });
}
