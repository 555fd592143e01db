// The window's recorded sessions replayed: each session of the library
// (tests/data/traces/window, recorded on the simulated unit in real time by
// navk_record_window_session) is performed again with the same clicks on its
// recorded trace and must give the same console lines and boxes, take every
// recorded event and differ nowhere. A difference planted in a recording is
// told in the window's console at its line.
#include <QFile>
#include <QPushButton>

#include <gtest/gtest.h>

#include "replay/replay_driver.h"
#include "window_sessions/window_sessions.h"

namespace navk::test {
namespace {

using window_sessions::findWindowSession;
using window_sessions::readLines;
using window_sessions::sessionFile;
using window_sessions::WindowSession;
using window_sessions::WindowSessionRig;

const std::string kDataDir = NAVK_TEST_DATA_DIR;
const std::string kFolder = kDataDir + "/traces/window";

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

std::string fileText(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

// The window on a replayed trace, as the program runs with
// --simulate=replay=FILE: the difference goes to the window's console.
struct ReplayedWindow {
  VirtualClock clock;
  replay::ReplayDriver driver;
  WindowSessionRig rig;

  explicit ReplayedWindow(replay::TraceFile trace) : driver(std::move(trace), clock), rig(driver, clock, kDataDir) {}
  ~ReplayedWindow() { driver.setReporter(nullptr); }

  void start(const WindowSession& session) {
    rig.start(session, [this](ui::TForm1& form) {
      driver.setReporter([&form](const std::string& line) { form.session().console.append(line); });
    });
  }
  void close() {
    rig.close();
    driver.setReporter(nullptr);
  }
};

class StoredWindowSession : public ::testing::TestWithParam<std::string> {};

TEST_P(StoredWindowSession, ReplaysToTheRecordedConsoleLinesAndBoxes) {
  const WindowSession* session = findWindowSession(GetParam());
  ASSERT_NE(session, nullptr);
  const std::string traceFile = sessionFile(kFolder, session->name, "trace");
  replay::TraceParse parsed = replay::readTrace(traceFile);
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  const auto simulate = readLines(sessionFile(kFolder, session->name, "simulate"));
  const auto console = readLines(sessionFile(kFolder, session->name, "console"));
  const auto dialogs = readLines(sessionFile(kFolder, session->name, "dialogs"));
  ASSERT_TRUE(simulate && console && dialogs) << "the recording of " << session->name << " is incomplete in " << kFolder;
  EXPECT_EQ(*simulate, std::vector<std::string>{session->simOptions}) << "recorded on another unit than the session names";

  ReplayedWindow window(std::move(*parsed.trace));
  window.start(*session);
  ASSERT_NO_THROW(window.rig.operate(*session));
  window.close();

  if (const auto d = window.driver.divergence()) ADD_FAILURE() << replay::divergenceText(*d);
  if (const auto left = window.driver.finish()) ADD_FAILURE() << replay::divergenceText(*left);
  EXPECT_EQ(joined(window.rig.consoleLines()), joined(*console));
  EXPECT_EQ(joined(window.rig.dialogLines()), joined(*dialogs));
}

std::vector<std::string> sessionNames() {
  std::vector<std::string> names;
  for (const WindowSession& s : window_sessions::windowSessions()) names.push_back(s.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Library, StoredWindowSession, ::testing::ValuesIn(sessionNames()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           std::string name = param.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

TEST(WindowReplay, ChangedWriteIsToldInTheConsoleAndTheConnectFails) {
  const WindowSession* session = findWindowSession("connect-read-send");
  ASSERT_NE(session, nullptr);
  std::string recorded = fileText(sessionFile(kFolder, session->name, "trace"));
  const std::size_t at = recorded.find("WRITE 3: F0 FF EF");
  ASSERT_NE(at, std::string::npos);
  recorded.replace(at, 17, "WRITE 3: F0 FF EE");
  const int line = static_cast<int>(std::count(recorded.begin(), recorded.begin() + static_cast<long>(at), '\n')) + 1;
  replay::TraceParse parsed = replay::parseTrace(recorded);
  ASSERT_TRUE(parsed.ok()) << parsed.error;

  ReplayedWindow window(std::move(*parsed.trace));
  window.start(*session);
  ui::TForm1& form = window.rig.form();
  form.bbConnect->click();
  // From the difference on, the adapter fails for every call: the connect's
  // write fails, and the window says so and that it is not connected.
  const std::vector<std::string> lines = window.rig.consoleLines();
  const std::vector<std::string> afterSearch(lines.begin() + std::min<std::ptrdiff_t>(4, std::ssize(lines)), lines.end());
  EXPECT_EQ(joined(afterSearch),
            joined({"Wiedergabe weicht ab in Zeile " + std::to_string(line) +
                        ": aufgezeichnet WRITE 3: F0 FF EE, Programm WRITE 3: F0 FF EF",
                    "Dongle-Fehler: Schreiben fehlgeschlagen (Dongle getrennt oder gestört) !!!",
                    "NICHT verbunden(1) !"}));
  EXPECT_FALSE(form.bbRead->isEnabled());
}

}  // namespace
}  // namespace navk::test
