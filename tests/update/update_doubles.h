#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/dialogs.h"
#include "update/update_view.h"

namespace navk::test {

// Answers the questions as told, hands out the chosen file and records what
// the operator would have seen and heard.
class ScriptedDialogs : public Dialogs {
 public:
  bool answerYes = true;
  std::optional<std::string> chosenFile;  // nullopt: the dialog is cancelled
  std::function<void()> whileFileDialogOpen;

  std::vector<std::string> questions;
  std::vector<FileDialogRequest> openRequests;
  std::vector<BeepKind> beeps;
  std::vector<std::string> notices;  // info and error boxes

  bool askYesNo(const std::string& text) override {
    questions.push_back(text);
    return answerYes;
  }
  void info(const std::string& text) override { notices.push_back(text); }
  void error(const std::string& text) override { notices.push_back(text); }
  std::optional<std::string> openFile(const FileDialogRequest& request) override {
    openRequests.push_back(request);
    if (whileFileDialogOpen) whileFileDialogOpen();
    return chosenFile;
  }
  std::optional<std::string> saveFile(const FileDialogRequest&) override { return std::nullopt; }
  void beep(BeepKind kind) override { beeps.push_back(kind); }
};

// A console that, besides what it shows now, keeps every line ever appended
// with a marker where it was cleared.
class HistoryConsole : public RecordingConsole {
 public:
  static constexpr const char* kCleared = "<cleared>";

  void append(const std::string& line) override {
    RecordingConsole::append(line);
    history.push_back(line);
  }
  void clear() override {
    RecordingConsole::clear();
    history.push_back(kCleared);
  }

  // The history lines that equal one of `wanted`, in order.
  std::vector<std::string> only(const std::vector<std::string>& wanted) const {
    std::vector<std::string> out;
    for (const std::string& line : history) {
      for (const std::string& w : wanted) {
        if (line == w) out.push_back(line);
      }
    }
    return out;
  }

  std::vector<std::string> history;
};

// Records the view hooks: blocks by number, everything else by name.
class RecordingUpdateView : public UpdateView {
 public:
  void transferStarted(int count) override { events.push_back("started " + std::to_string(count)); }
  void blockStarting(int index) override { blocks.push_back(index); }
  void transferSucceeded() override { events.push_back("succeeded"); }
  void transferEnded() override { events.push_back("ended"); }
  void updateStarted() override { events.push_back("update started"); }
  void fileChosen() override { events.push_back("file chosen"); }
  void updateEnded() override { events.push_back("update ended"); }

  std::vector<std::string> events;
  std::vector<int> blocks;
};

}  // namespace navk::test
