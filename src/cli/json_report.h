#pragma once

#include <string>
#include <vector>

#include "cli/exit_codes.h"

struct cJSON;

namespace navk::cli {

// What one command reports besides its console lines: a JSON object (printed
// with --json) that starts with "command", "exit" and "outcome", then the
// command's values, and ends with "error" when it failed; and the lines it
// prints on stdout without --json.
class Report {
 public:
  explicit Report(const std::string& command);
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // The command's values go into this object (cJSON_Add... functions).
  cJSON* values() { return root_; }
  void addNumber(const char* key, double value);
  void addBool(const char* key, bool value);
  void addString(const char* key, const std::string& value);

  void addText(const std::string& line) { text_.push_back(line); }
  const std::vector<std::string>& text() const { return text_; }

  void finish(ExitCode code, const std::string& error);
  ExitCode code() const { return code_; }
  const std::string& error() const { return error_; }

  // The object on one line.
  std::string json() const;

 private:
  cJSON* root_;
  std::vector<std::string> text_;
  ExitCode code_ = ExitCode::Ok;
  std::string error_;
};

}  // namespace navk::cli
