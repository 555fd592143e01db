// Records the window's sessions on the simulated unit in real time, as an
// operator records one with `navk-manager --trace`: the main window offscreen,
// the session's clicks, the wire trace, the console lines and the boxes shown.
// Usage: navk_record_window_session [--out FOLDER] [SESSION...]   (default:
// every session, into the source tree's tests/data/traces/window)
#include <QApplication>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "sim/sim_options.h"
#include "sim/sim_world.h"
#include "window_sessions.h"

namespace {

using navk::window_sessions::WindowSession;

// Returns the problem, empty on success.
std::string record(const WindowSession& session, const std::string& folder) {
  using namespace navk::window_sessions;
  const navk::sim::SimOptionsResult parsed = navk::sim::parseSimOptions(session.simOptions);
  if (!parsed.ok()) return parsed.error;
  if (parsed.config->fast) return "a recording runs in real time, without `fast`";
  const std::unique_ptr<navk::Clock> clock = navk::sim::makeSimClock(*parsed.config);
  std::string error;
  std::unique_ptr<navk::sim::SimWorld> world = navk::sim::SimWorld::create(*parsed.config, *clock, error);
  if (!world) return error;
  error = world->traceToFile(sessionFile(folder, session.name, "trace"));
  if (!error.empty()) return error;
  WindowSessionRig rig(world->driver(), *clock, NAVK_TEST_DATA_DIR);
  try {
    rig.run(session);
  } catch (const std::exception& e) {
    return e.what();
  }
  if (!writeLines(sessionFile(folder, session.name, "simulate"), {session.simOptions}) ||
      !writeLines(sessionFile(folder, session.name, "console"), rig.consoleLines()) ||
      !writeLines(sessionFile(folder, session.name, "dialogs"), rig.dialogLines())) {
    return "cannot write the session's files in " + folder;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::string folder = std::string(NAVK_TEST_DATA_DIR) + "/traces/window";
  std::vector<const WindowSession*> chosen;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--out" && i + 1 < argc) {
      folder = argv[++i];
    } else if (const WindowSession* s = navk::window_sessions::findWindowSession(arg)) {
      chosen.push_back(s);
    } else {
      std::fprintf(stderr, "navk_record_window_session: no session %s\n", arg.c_str());
      return 2;
    }
  }
  if (chosen.empty()) {
    for (const WindowSession& s : navk::window_sessions::windowSessions()) chosen.push_back(&s);
  }
  int status = 0;
  for (const WindowSession* s : chosen) {
    const std::string problem = record(*s, folder);
    if (problem.empty()) {
      std::printf("%s: recorded\n", s->name.c_str());
    } else {
      std::fprintf(stderr, "%s: %s\n", s->name.c_str(), problem.c_str());
      status = 1;
    }
  }
  return status;
}
