#pragma once

#include <QPlainTextEdit>
#include <functional>

#include "common/console.h"

namespace navk::ui {

// The console log: an editable multi-line text that reports every key-down
// before the key's character is inserted, and double-clicks.
class ConsoleMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit ConsoleMemo(QWidget* parent);

  void appendLine(const QString& line);
  QStringList lines() const;

 signals:
  void keyDown(int key);
  void doubleClicked();
  // Every line appended, also those a later clear removes.
  void lineAppended(const QString& line);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// The operations' console, shown in the memo.
class MemoConsole : public Console {
 public:
  explicit MemoConsole(ConsoleMemo& memo) : memo_(memo) {}
  void append(const std::string& line) override;
  void clear() override;

 private:
  ConsoleMemo& memo_;
};

}  // namespace navk::ui
