#include "ui/guarded_application.h"

#include <cstdio>
#include <exception>

#include "platform/i18n.h"

namespace navk::ui {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    report(e.what());
  } catch (...) {
    report(navk::tr("Unerwarteter Fehler"));
  }
  return false;
}

void GuardedApplication::report(const std::string& text) {
  if (!show_) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return;
  }
  // Showing it runs the event loop again; an error in there is printed.
  std::function<void(const std::string&)> show = std::move(show_);
  try {
    show(text);
  } catch (...) {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
  show_ = std::move(show);
}

}  // namespace navk::ui
