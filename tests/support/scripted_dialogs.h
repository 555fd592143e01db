#pragma once

#include <deque>
#include <string>
#include <vector>

#include "common/dialogs.h"

namespace navk::test {

// Answers the operator's questions from a script and records what was shown.
// Unscripted questions are answered No and unscripted file dialogs cancelled,
// the safe answers.
class ScriptedDialogs : public Dialogs {
 public:
  std::deque<bool> answers;
  std::deque<std::optional<std::string>> files;

  std::vector<std::string> questions;
  std::vector<std::string> infos;
  std::vector<std::string> errors;
  std::vector<FileDialogRequest> fileRequests;
  std::vector<BeepKind> beeps;

  bool askYesNo(const std::string& text) override {
    questions.push_back(text);
    if (answers.empty()) return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
  }
  void info(const std::string& text) override { infos.push_back(text); }
  void error(const std::string& text) override { errors.push_back(text); }
  std::optional<std::string> openFile(const FileDialogRequest& request) override { return nextFile(request); }
  std::optional<std::string> saveFile(const FileDialogRequest& request) override { return nextFile(request); }
  void beep(BeepKind kind) override { beeps.push_back(kind); }

 private:
  std::optional<std::string> nextFile(const FileDialogRequest& request) {
    fileRequests.push_back(request);
    if (files.empty()) return std::nullopt;
    auto f = files.front();
    files.pop_front();
    return f;
  }
};

}  // namespace navk::test
