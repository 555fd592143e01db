#include "cli/cli_console.h"

namespace navk::cli {

void CliConsole::append(const std::string& line) {
  sinceMark_.push_back(line);
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fputc('\n', out_);
  // Lines appear while a long operation runs, and stay in order with the
  // tool's own messages on the other stream.
  std::fflush(out_);
}

}  // namespace navk::cli
