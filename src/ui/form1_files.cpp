// Settings files: saving the editors' values and loading them back.
#include <QLabel>
#include <QLineEdit>

#include "platform/i18n.h"
#include "settings/ini_file.h"
#include "settings/settings_file.h"
#include "ui/form1.h"

namespace navk::ui {

const FileDialogRequest TForm1::dlgOpen{N_("Einstellungen (*.ini)") "|*.ini|" N_("Einstellungen (*.ini)") "|*.ini", "ini",
                                        true};
const FileDialogRequest TForm1::dlgSave{N_("Einstellungen (*.ini)") "|*.ini", "ini", false};

void TForm1::bbSaveClick() {
  // The block is the running operation's.
  if (runner_->busy()) return;
  // The controls are taken even when the dialog is then cancelled.
  if (!set_var()) return;
  const std::optional<std::string> path = dialogs_.saveFile(dlgSave);
  if (!path) return;
  if (!saveSettingsFile(*path, lblHWID->text().toStdString(), session_->block, edComment->text().toStdString())) {
    dialogs_.error(ini::cannotWriteMessage(*path));
  }
}

void TForm1::bbLoadClick() {
  if (runner_->busy()) return;
  const std::optional<std::string> path = dialogs_.openFile(dlgOpen);
  if (!path) return;
  const LoadedSettings loaded = loadSettingsFile(*path);
  if (!loaded.ok()) {
    // Nothing is loaded: blank values from a file that was never read would
    // look like a file full of zeros.
    dialogs_.error(inputProblemText(*path, loaded.file));
    return;
  }
  const SettingsFile& file = loaded.values;
  lblHWID->setText(QString::fromStdString(file.hardwareId));
  applySettings(file, session_->block);
  edComment->setText(QString::fromStdString(file.legend));
  console_->append(fileVersionLine(file.version));
  SetFormA();
}

}  // namespace navk::ui
