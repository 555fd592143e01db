#include "app/last_resort.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/guarded_application.h"

namespace navk {
namespace {

std::string textOf(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char chunk[256];
  while (std::fgets(chunk, sizeof chunk, file)) text += chunk;
  return text;
}

TEST(LastResort, AnExceptionThatEscapesTheProgramIsPrintedInsteadOfAborting) {
  struct Case {
    std::function<int()> body;
    int status;
    std::string printed;
  };
  const Case cases[] = {
      {[] { return 6; }, 6, ""},
      {[]() -> int { throw std::runtime_error("basic_filebuf::underflow error reading the file"); }, 1,
       "navkctl: unexpected error: basic_filebuf::underflow error reading the file\n"},
      {[]() -> int { throw 42; }, 1, "navkctl: unexpected error: an exception of unknown type\n"},
  };
  for (const Case& c : cases) {
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(app::runGuarded("navkctl", err, c.body), c.status);
    EXPECT_EQ(textOf(err), c.printed);
    std::fclose(err);
  }
}

// The window's application object: what escapes an event handler is shown,
// and the next event is handled as if nothing had happened.
TEST(LastResort, TheWindowShowsAnExceptionFromAnEventHandlerAndGoesOn) {
  int argc = 1;
  char name[] = "navk-manager";
  char* argv[] = {name, nullptr};
  ui::GuardedApplication app(argc, argv);
  std::vector<std::string> shown;
  app.setErrorHandler([&shown](const std::string& text) { shown.push_back(text); });

  bool later = false;
  QTimer::singleShot(0, &app, [] { throw std::runtime_error("Ist ein Verzeichnis"); });
  QTimer::singleShot(0, &app, [] { throw 42; });
  QTimer::singleShot(0, &app, [&later] { later = true; });
  for (int round = 0; round < 10 && !later; ++round) QCoreApplication::processEvents();

  EXPECT_EQ(shown, (std::vector<std::string>{"Ist ein Verzeichnis", "Unerwarteter Fehler"}));
  EXPECT_TRUE(later);
}

}  // namespace
}  // namespace navk
