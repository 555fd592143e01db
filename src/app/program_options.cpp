#include "app/program_options.h"

#include <cstring>

#include "platform/i18n.h"

namespace navk::app {

const char* const kUsage =
    "Usage: navk-manager [--simulate[=OPTIONS]] [--trace FILE] [--language CODE]\n"
    "\n"
    "Setup tool for Navk sensor devices on an FTDI USB serial adapter.\n"
    "\n"
    "  --simulate[=OPTIONS]  run on the built-in simulated adapter and device instead of\n"
    "                        real hardware; OPTIONS configure the simulated world\n"
    "                        (see docs/simulator.md), e.g. --simulate=hwid=300,fault=checksum;\n"
    "                        --simulate=replay=FILE plays a recorded --trace FILE\n"
    "  --trace FILE          write every event on the line to FILE (with real adapters:\n"
    "                        what the program sent and received)\n"
    "  --language CODE       the language of the window and its dialogs: de (the\n"
    "                        default) or en; the window keeps it for later starts\n"
    "  --help                show this text and exit\n"
    "  --version             show the program version and exit\n";

ParsedOptions parseProgramOptions(int argc, char** argv) {
  ProgramOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--simulate") {
      o.simulate = true;
    } else if (arg.rfind("--simulate=", 0) == 0) {
      o.simulate = true;
      o.simulateOptions = arg.substr(std::strlen("--simulate="));
    } else if (arg == "--trace") {
      if (i + 1 >= argc) return {std::nullopt, "--trace needs a file name"};
      o.traceFile = argv[++i];
    } else if (arg.rfind("--trace=", 0) == 0) {
      o.traceFile = arg.substr(std::strlen("--trace="));
    } else if (arg == "--language" || arg.rfind("--language=", 0) == 0) {
      if (arg == "--language" && i + 1 >= argc) return {std::nullopt, "--language needs a language code"};
      o.language = arg == "--language" ? argv[++i] : arg.substr(std::strlen("--language="));
      if (const std::string problem = languageProblem(o.language); !problem.empty()) return {std::nullopt, problem};
    } else if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else {
      return {std::nullopt, "unknown option: " + arg};
    }
  }
  return {o, ""};
}

}  // namespace navk::app
