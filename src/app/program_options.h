#pragma once

#include <optional>
#include <string>

namespace navk::app {

// The command line of the window program:
//   navk-manager [--simulate[=OPTIONS]] [--trace FILE] [--language CODE] [--help] [--version]
struct ProgramOptions {
  bool simulate = false;
  std::string simulateOptions;  // the text after "--simulate="
  std::string traceFile;
  std::string language;  // empty: the one the window stored, German at first
  bool help = false;
  bool version = false;
};

// The options, or an error text for a bad command line.
struct ParsedOptions {
  std::optional<ProgramOptions> options;
  std::string error;
};

ParsedOptions parseProgramOptions(int argc, char** argv);

extern const char* const kUsage;

}  // namespace navk::app
