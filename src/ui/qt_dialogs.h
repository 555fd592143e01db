#pragma once

#include <QString>

#include "common/dialogs.h"

class QWidget;

namespace navk::ui {

// Message boxes, file dialogs and beeps as the desktop shows them.
class QtDialogs : public Dialogs {
 public:
  void setParent(QWidget* parent) { parent_ = parent; }

  bool askYesNo(const std::string& text) override;
  void info(const std::string& text) override;
  void error(const std::string& text) override;
  std::optional<std::string> openFile(const FileDialogRequest& request) override;
  std::optional<std::string> saveFile(const FileDialogRequest& request) override;
  void beep(BeepKind kind) override;

  // "description|pattern|description|pattern" as Qt's name filters, the
  // descriptions translated.
  static QString qtFilter(const std::string& filter);

 private:
  QWidget* parent_ = nullptr;
};

}  // namespace navk::ui
