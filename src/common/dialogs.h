#pragma once

#include <optional>
#include <string>

namespace navk {

enum class BeepKind { Exclamation, Hand };

// What a file dialog is asked for.
struct FileDialogRequest {
  std::string filter;            // "description (*.ext)|*.ext" pairs, as the dialog receives them
  std::string defaultExtension;  // without the dot; empty for none
  bool mustExist = false;        // open: the file must exist
};

// Message boxes, file dialogs and beeps: the one seam through which operations
// ask the operator and make noise. The window shows real dialogs; tests script
// the answers; the command-line tool answers from its options.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A Yes/No question with the caption "Info", the warning icon and No as the
  // default button. True only for Yes.
  virtual bool askYesNo(const std::string& text) = 0;
  // A refusal or notice with the caption "Info" and an OK button.
  virtual void info(const std::string& text) = 0;
  // An error raised inside an operation, shown with its text.
  virtual void error(const std::string& text) = 0;
  virtual std::optional<std::string> openFile(const FileDialogRequest& request) = 0;
  virtual std::optional<std::string> saveFile(const FileDialogRequest& request) = 0;
  virtual void beep(BeepKind kind) = 0;
};

}  // namespace navk
