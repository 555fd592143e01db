// The firmware update as the window shows it.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include "platform/i18n.h"
#include "update/update_flow.h"
#include "ui/form1.h"

namespace navk::ui {

namespace {
const QColor kLime(0, 255, 0);
const QColor kYellow(255, 255, 0);
const QColor kBarRed(255, 0, 0);
const QColor kBarBlue(0, 0, 255);
}  // namespace

const FileDialogRequest TForm1::dlgOpenHex{N_("code (*.hex)") "|*.hex", "", false};

void TForm1::bbUpdateClick() {
  runner_->start(OperationKind::Update, [this] { runUpdate(*session_, updateView_); });
}

void TForm1::updateStarted() {
  bbUpdate->hide();
  lblUpdate->show();
  setEnabled(false);
}

void TForm1::fileChosen() {
  for (QWidget* w : std::initializer_list<QWidget*>{bbRead, sbAbfrage, bbSend, bbSendID, bbUpdate, bbReadVersion}) {
    w->setEnabled(false);
  }
  setConsoleBackground(kYellow);
}

void TForm1::updateEnded() {
  lblUpdate->hide();
  bbUpdate->show();
  setConsoleBackground(QApplication::palette(Memo1).color(QPalette::Base));
  setEnabled(true);
}

void TForm1::transferStarted(int blocks) {
  pbAktiv->setRange(0, blocks);
  pbAktiv->show();
  setProgressColour(kBarRed);
}

void TForm1::blockStarting(int index) {
  pbAktiv->setValue(index);
  // The warning label flashes from block to block.
  setColour(lblUpdate, index % 2 ? kLime : kYellow);
}

void TForm1::transferSucceeded() { clearColour(gbDongle); }

void TForm1::transferEnded() {
  pbAktiv->hide();
  setProgressColour(kBarBlue);
}

void TForm1::setProgressColour(const QColor& colour) {
  QPalette p = pbAktiv->palette();
  p.setColor(QPalette::Highlight, colour);
  pbAktiv->setPalette(p);
}

void TForm1::setConsoleBackground(const QColor& colour) {
  QPalette p = Memo1->palette();
  p.setColor(QPalette::Base, colour);
  Memo1->setPalette(p);
}

}  // namespace navk::ui
