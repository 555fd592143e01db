#include "ui/console_memo.h"

#include <QKeyEvent>
#include <QScrollBar>

namespace navk::ui {

ConsoleMemo::ConsoleMemo(QWidget* parent) : QPlainTextEdit(parent) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void ConsoleMemo::appendLine(const QString& line) {
  // One line may carry line breaks of its own (a message with \n): it still
  // goes in as the new last line, whole.
  if (document()->isEmpty()) {
    setPlainText(line);
  } else {
    appendPlainText(line);
  }
  moveCursor(QTextCursor::End);
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  emit lineAppended(line);
}

QStringList ConsoleMemo::lines() const {
  if (document()->isEmpty()) return {};
  return toPlainText().split('\n');
}

void ConsoleMemo::keyPressEvent(QKeyEvent* event) {
  // The text is examined before the pressed key changes it.
  emit keyDown(event->key());
  QPlainTextEdit::keyPressEvent(event);
}

void ConsoleMemo::mouseDoubleClickEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseDoubleClickEvent(event);
  emit doubleClicked();
}

void MemoConsole::append(const std::string& line) { memo_.appendLine(QString::fromStdString(line)); }

void MemoConsole::clear() { memo_.clear(); }

}  // namespace navk::ui
