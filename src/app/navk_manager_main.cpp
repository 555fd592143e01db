// navk-manager: the setup window for Navk devices.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <memory>

#include "app/backend.h"
#include "app/last_resort.h"
#include "app/locale_dir.h"
#include "app/program_options.h"
#include "common/version.h"
#include "link/adapter_access.h"
#include "platform/i18n.h"
#include "settings/preferences.h"
#include "settings/qt_preference_store.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/guarded_application.h"
#include "ui/qt_dialogs.h"
#include "ui/window_language.h"

// Outside any namespace: Q_INIT_RESOURCE declares the resource function
// where it stands.
static int run(int argc, char** argv) {
  const navk::app::ParsedOptions parsed = navk::app::parseProgramOptions(argc, argv);
  if (!parsed.options) {
    std::fprintf(stderr, "navk-manager: %s\n%s", parsed.error.c_str(), navk::app::kUsage);
    return 2;
  }
  const navk::app::ProgramOptions& options = *parsed.options;
  if (options.help) {
    std::fputs(navk::app::kUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::printf("navk-manager %s\n", navk::versionText().c_str());
    return 0;
  }

  std::string error;
  const auto backend = navk::app::makeBackend(options.simulate, options.simulateOptions, options.traceFile, error);
  if (!backend) {
    std::fprintf(stderr, "navk-manager: %s\n", error.c_str());
    return 2;
  }
  navk::AdapterAccess link(*backend->driver, *backend->clock);

  navk::ui::GuardedApplication app(argc, argv);
  QApplication::setApplicationName("NK");
  Q_INIT_RESOURCE(navk_ui);  // the resources live in a static library
  QApplication::setWindowIcon(QIcon(":/navk-manager.png"));
  navk::bindCatalogue(navk::app::localeDir());
  // The window selects its language when it is made; what it says before
  // then is in the language chosen here.
  navk::ui::selectWindowLanguage(options.language.empty() ? navk::defaultLanguage() : options.language);
  navk::ui::QtDialogs dialogs;
  app.setErrorHandler([&dialogs](const std::string& text) { dialogs.error(text); });
  navk::QtPreferenceStore preferences;

  std::unique_ptr<navk::ui::TForm1> form1;
  try {
    form1 = std::make_unique<navk::ui::TForm1>(navk::ui::FormServices{
        link, dialogs, preferences, nullptr, {}, options.language, std::make_unique<navk::ui::ThreadedOperationRunner>()});
  } catch (const navk::PreferenceError& e) {
    dialogs.error(e.what());
    return 1;
  }
  dialogs.setParent(form1.get());
  // A replay's difference goes to the window's console (through the session's,
  // which the operations' thread may use), next to what it made fail.
  if (backend->replay) {
    navk::Console& console = form1->session().console;
    backend->replay->setReporter([&console](const std::string& line) { console.append(line); });
  }
  navk::ui::TForm2 form2(form1->session());
  form1->setEepromWindow(&form2);
  form1->show();
  const int status = app.exec();
  if (backend->replay) {
    // The window is gone by now; what the recording had left is told here.
    backend->replay->setReporter(nullptr);
    if (const auto left = backend->replay->finish()) {
      std::fprintf(stderr, "navk-manager: %s\n", navk::replay::divergenceText(*left).c_str());
      return status == 0 ? 1 : status;
    }
  }
  return status;
}

int main(int argc, char** argv) {
  // What escapes an event handler is shown by the application object; this
  // catches the rest, from the start-up and the shutdown.
  return navk::app::runGuarded("navk-manager", stderr, [&] { return run(argc, argv); });
}
