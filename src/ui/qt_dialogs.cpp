/*
 * Shows the Dialogs requests as Qt message boxes and file dialogs, each modal, parented to parent_
 * and run with exec. Questions default and escape to No; info uses the warning icon, and errors
 * use the critical icon with the application name as title. Both file dialogs turn the
 * pipe-separated filter into Qt's form with qtFilter and return the first chosen path, or nothing
 * on cancel.
 */
#include "ui/qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

#include "platform/i18n.h"

namespace navk::ui {

namespace {
const char* const kInfoCaption = "Info";
}

QString QtDialogs::qtFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  QStringList filters;
  // Reads the parts two at a time, so a trailing description with no pattern is dropped.
  // "Text|*.txt" becomes the translated "Text (*.txt)", and several pairs are joined by ";;".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    // The descriptions are the catalogue's texts; the patterns are no language's.
    const QString description = parts[i].isEmpty() ? parts[i] : QString::fromUtf8(navk::tr(parts[i].toUtf8().constData()));
    const QString& pattern = parts[i + 1];
    // A description that already shows its pattern does not get it appended a second time.
    filters << (description.contains(pattern) ? description : description + " (" + pattern + ")");
  }
  return filters.join(";;");
}

bool QtDialogs::askYesNo(const std::string& text) {
  QMessageBox box(QMessageBox::Warning, kInfoCaption, QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No,
                  parent_);
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void QtDialogs::info(const std::string& text) {
  QMessageBox box(QMessageBox::Warning, kInfoCaption, QString::fromStdString(text), QMessageBox::Ok, parent_);
  box.exec();
}

void QtDialogs::error(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), QString::fromStdString(text),
                  QMessageBox::Ok, parent_);
  box.exec();
}

std::optional<std::string> QtDialogs::openFile(const FileDialogRequest& request) {
  QFileDialog dialog(parent_);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setNameFilter(qtFilter(request.filter));
  if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

std::optional<std::string> QtDialogs::saveFile(const FileDialogRequest& request) {
  QFileDialog dialog(parent_);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Saving over an existing settings file is the normal case: no question.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setNameFilter(qtFilter(request.filter));
  if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

// Every kind gives the same system beep.
void QtDialogs::beep(BeepKind) { QApplication::beep(); }

}  // namespace navk::ui
