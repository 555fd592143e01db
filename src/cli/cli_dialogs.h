#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "common/dialogs.h"

namespace navk::cli {

// The operator's side of the dialogs, without an operator: questions are
// answered from --yes, notices and errors go to stderr, and no file dialog
// ever opens (commands name their files).
class CliDialogs : public Dialogs {
 public:
  CliDialogs(bool assumeYes, std::FILE* err) : assumeYes_(assumeYes), err_(err) {}

  bool askYesNo(const std::string& text) override;
  void info(const std::string& text) override;
  void error(const std::string& text) override;
  std::optional<std::string> openFile(const FileDialogRequest&) override { return std::nullopt; }
  std::optional<std::string> saveFile(const FileDialogRequest&) override { return std::nullopt; }
  void beep(BeepKind) override {}

  // The last notice or error shown, for the command's report.
  const std::string& lastMessage() const { return lastMessage_; }
  void forget() { lastMessage_.clear(); }

 private:
  void show(const char* kind, const std::string& text);

  bool assumeYes_;
  std::FILE* err_;
  std::string lastMessage_;
};

}  // namespace navk::cli
