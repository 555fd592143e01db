#include "ui/window_texts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/i18n.h"

namespace navk::ui {

namespace {

QString translated(const QString& text) {
  if (text.isEmpty()) return text;
  const QByteArray utf8 = text.toUtf8();
  return QString::fromUtf8(navk::tr(utf8.constData()));
}

void translateOne(QWidget* w) {
  w->setToolTip(translated(w->toolTip()));
  if (auto* l = qobject_cast<QLabel*>(w)) {
    l->setText(translated(l->text()));
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    b->setText(translated(b->text()));
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    g->setTitle(translated(g->title()));
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    if (!qobject_cast<QComboBox*>(e->parentWidget())) e->setText(translated(e->text()));
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    const int current = c->currentIndex();
    for (int i = 0; i < c->count(); ++i) c->setItemText(i, translated(c->itemText(i)));
    c->setCurrentIndex(current);
  }
}

}  // namespace

void translateWindowTexts(QWidget* window) {
  window->setWindowTitle(translated(window->windowTitle()));
  translateOne(window);
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (qobject_cast<QPlainTextEdit*>(w)) continue;  // the log is content, not a window text
    translateOne(w);
  }
}

}  // namespace navk::ui
