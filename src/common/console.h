#pragma once

#include <string>
#include <vector>

namespace navk {

// Where operations report their progress and results: lines appended to the
// console log, and clearing it. The window shows it in its log; the
// command-line tool prints it; tests record it.
class Console {
 public:
  virtual ~Console() = default;
  virtual void append(const std::string& line) = 0;
  virtual void clear() = 0;
};

// Keeps what was reported (tests, and callers that decide later what to show).
class RecordingConsole : public Console {
 public:
  void append(const std::string& line) override { lines.push_back(line); }
  void clear() override {
    lines.clear();
    ++clears;
  }

  std::vector<std::string> lines;
  int clears = 0;
};

}  // namespace navk
