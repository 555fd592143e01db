#pragma once

// The window's recorded sessions: what the operator does in each (which
// buttons, which answers, which files), the rig that builds the main window
// offscreen on a given driver and clock and performs a session on it, and
// the files a recording leaves in tests/data/traces/window. The recorder
// (navk_record_window_session) runs a session on the simulated unit in real
// time; the window's replay test runs the same session on the recorded trace.
// Both take the session from here, so they click exactly alike.

#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/adapter_access.h"
#include "platform/adapter_driver.h"
#include "platform/clock.h"
#include "settings/qt_preference_store.h"
#include "support/scripted_dialogs.h"
#include "ui/form1.h"
#include "ui/form2.h"

namespace navk::window_sessions {

class WindowSessionRig;

struct WindowSession {
  std::string name;
  std::string simOptions;  // the simulated unit it is recorded on (never `fast`: real time)
  // What a previous run left in the preferences, before the window starts.
  std::function<void(WindowSessionRig&)> prepare;
  // The operator's actions after the start-up port search; the window is
  // closed afterwards by the rig.
  std::function<void(WindowSessionRig&)> operate;
};

const std::vector<WindowSession>& windowSessions();
const WindowSession* findWindowSession(const std::string& name);

// The main window and the EEPROM window on `driver` and `clock`, built as the
// window tests build them: scripted dialogs, a polling timer that ticks when
// the session says so (at its due time on `clock`), the operations inline,
// preferences in a folder of their own.
class WindowSessionRig {
 public:
  // `dataDir`: the tests' data folder, where the sessions' files lie.
  WindowSessionRig(AdapterDriver& driver, Clock& clock, std::string dataDir);
  ~WindowSessionRig();

  // Prepares the preferences, builds the windows and shows the main window,
  // which runs the port search. `whenBuilt` runs between building and showing.
  void start(const WindowSession& session, const std::function<void(ui::TForm1&)>& whenBuilt = {});
  void operate(const WindowSession& session) { session.operate(*this); }
  // Closes the main window as the operator does and destroys both windows.
  void close();
  // start, operate, close.
  void run(const WindowSession& session, const std::function<void(ui::TForm1&)>& whenBuilt = {});

  ui::TForm1& form() { return *form_; }
  ui::VirtualPollTimer& pollTimer() { return *timer_; }
  test::ScriptedDialogs& dialogs() { return dialogs_; }
  std::string dataFile(const std::string& relative) const { return dataDir_ + "/" + relative; }
  void storePreference(const char* key, const QVariant& value);

  // Every console line since the start (also those cleared later), with the
  // data folder written as @DATA@, so that a recording holds no machine's path.
  std::vector<std::string> consoleLines() const;
  // The boxes, questions and beeps the operator was shown, one a line
  // ("question: ...", "info: ...", "error: ...", "file: <filter>", "beep: n").
  std::vector<std::string> dialogLines() const;

 private:
  std::string withoutDataDir(std::string text) const;

  AdapterDriver& driver_;
  Clock& clock_;
  std::string dataDir_;
  QTemporaryDir prefsDir_;
  test::ScriptedDialogs dialogs_;
  std::unique_ptr<AdapterAccess> link_;
  std::unique_ptr<QtPreferenceStore> prefs_;
  std::unique_ptr<ui::TForm1> form_;
  std::unique_ptr<ui::TForm2> form2_;
  ui::VirtualPollTimer* timer_ = nullptr;
  std::vector<std::string> console_;
};

// The files of a recorded session in `folder`: NAME.trace (the wire trace),
// NAME.simulate (the simulator's options), NAME.console and NAME.dialogs
// (lines as consoleLines()/dialogLines() give them; a line break inside a
// console line is stored as \n, a backslash as \\).
std::string sessionFile(const std::string& folder, const std::string& name, const std::string& extension);
bool writeLines(const std::string& path, const std::vector<std::string>& lines);
// nullopt when the file cannot be read.
std::optional<std::vector<std::string>> readLines(const std::string& path);

}  // namespace navk::window_sessions
