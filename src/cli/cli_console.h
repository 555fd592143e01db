#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "common/console.h"

namespace navk::cli {

// The console log on a terminal: every line is printed as it comes, on
// stdout (or on stderr while stdout carries JSON). Clearing prints nothing,
// since a terminal cannot take back what it showed. The lines of the command
// that runs are kept for its report.
class CliConsole : public Console {
 public:
  explicit CliConsole(std::FILE* out) : out_(out) {}

  void append(const std::string& line) override;
  void clear() override {}

  // Starts the record of a new command.
  void mark() { sinceMark_.clear(); }
  // Every line appended since the last mark, cleared or not.
  const std::vector<std::string>& sinceMark() const { return sinceMark_; }

 private:
  std::FILE* out_;
  std::vector<std::string> sinceMark_;
};

}  // namespace navk::cli
