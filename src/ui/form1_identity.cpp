// Hardware ID and TK programming from the ID group.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/i18n.h"
#include "ui/form1.h"

namespace navk::ui {

const FileDialogRequest TForm1::dlgOpenID{N_(" (*.json)") "|*.json", "", false};

void TForm1::bbSendIDClick() {
  runner_->start(OperationKind::SendId, [this, id = edID->text().toStdString(), path = edPfadID->text().toStdString()] {
    programIdentity(*session_, idView_, id, path);
  });
}

void TForm1::edPfadIDDblClick() {
  if (const std::optional<std::string> path = dialogs_.openFile(dlgOpenID)) edPfadID->setText(QString::fromStdString(*path));
}

void TForm1::setSendIdEnabled(bool enabled) { bbSendID->setEnabled(enabled); }

void TForm1::showHardwareId(unsigned id) { lblHWID->setText(QString::number(id)); }

void TForm1::showTempFactor(int tk) {
  udTempKomp->setPosition(tk);
  udTempKompClick();
}

}  // namespace navk::ui
