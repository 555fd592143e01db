#include "ui/window_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "platform/i18n.h"

namespace navk::ui {

void selectWindowLanguage(const std::string& language) {
  selectLanguage(language);
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  // One translator for Qt's texts, replaced when the language changes.
  static QTranslator* qtTexts = nullptr;
  if (qtTexts) {
    QCoreApplication::removeTranslator(qtTexts);
    delete qtTexts;
  }
  qtTexts = new QTranslator(app);
  QObject::connect(qtTexts, &QObject::destroyed, [] { qtTexts = nullptr; });
  // Without Qt's catalogue for the language (Debian's qt6-translations-l10n)
  // its texts stay English.
  if (qtTexts->load("qtbase_" + QString::fromStdString(language), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(qtTexts);
  }
}

}  // namespace navk::ui
