#pragma once

#include <string>
#include <vector>

namespace navk {

enum class BeepKind { Exclamation, Hand };

// Where operations report: the console log lines, clearing it, and the
// warning beeps. The window shows it in its log; the command-line tool
// prints it; tests record it.
class Console {
 public:
  virtual ~Console() = default;
  virtual void append(const std::string& line) = 0;
  virtual void clear() = 0;
  virtual void beep(BeepKind kind) = 0;
};

// Keeps what was reported (tests, and callers that decide later what to show).
class RecordingConsole : public Console {
 public:
  void append(const std::string& line) override { lines.push_back(line); }
  void clear() override {
    lines.clear();
    ++clears;
  }
  void beep(BeepKind kind) override { beeps.push_back(kind); }

  std::vector<std::string> lines;
  std::vector<BeepKind> beeps;
  int clears = 0;
};

}  // namespace navk
