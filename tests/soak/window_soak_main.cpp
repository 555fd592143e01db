// navk_soak_window: random operator actions on the main window (offscreen,
// inline operations, virtual time, the simulated unit) under random faults,
// each checked by the oracle. Prints its seed first; on a violation it
// shrinks the actions up to it to the shortest sequence that still fails.
// With --threaded the operations run on the program's worker thread, and
// the window is closed at random moments (each close checked, then a fresh
// window on the same unit).
#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "soak_core.h"
#include "window_soak_rig.h"

namespace {

using navk::soak::WindowOp;
using navk::soak::WindowRig;

// The kind of a violation: its text up to the first colon. A shrunk
// sequence must fail the same way, not just somehow.
std::string kindOf(const std::string& violation) { return violation.substr(0, violation.find(':')); }

bool threaded = false;

// Runs `ops` on a fresh window and unit; the first violation, empty when none.
std::string replay(const std::vector<WindowOp>& ops) {
  WindowRig rig(threaded);
  for (const WindowOp& op : ops) {
    std::string v = rig.step(op);
    if (!v.empty()) return v;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  // The window runs without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // --threaded is this program's own; the rest are the soaks' common options.
  std::vector<char*> common;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--threaded") == 0) {
      threaded = true;
    } else {
      common.push_back(argv[i]);
    }
  }
  std::string error;
  const std::optional<navk::soak::SoakOptions> options =
      navk::soak::parseSoakOptions(static_cast<int>(common.size()), common.data(), error);
  if (!options) {
    std::cerr << "navk_soak_window: " << error << "\n"
              << "usage: navk_soak_window [--threaded] [--seed N] [--ops N] [--seconds S]\n";
    return 2;
  }
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  // The threaded rig closes the window and builds a fresh one; there is no
  // event loop to end.
  if (threaded) QApplication::setQuitOnLastWindowClosed(false);
  navk::soak::printSeed(std::cout, options->seed);
  if (threaded) std::cout << "soak window: threaded operation runner, closes at random moments\n";
  std::cout.flush();

  navk::soak::Rng rng(options->seed);
  std::vector<WindowOp> done;
  std::string violation;
  const auto wallStart = std::chrono::steady_clock::now();
  {
    WindowRig rig(threaded);
    const long ran = navk::soak::runBounded({options->operations, options->seconds}, [&](long index) {
      done.push_back(threaded ? navk::soak::drawThreadedWindowOp(rng) : navk::soak::drawWindowOp(rng));
      violation = rig.step(done.back());
      if (index + 1 == 1000) {
        std::cout << "soak window: peak RSS after 1000 operations: " << navk::soak::peakResidentKb()
                  << " KiB, live heap " << navk::soak::liveHeapKb() << " KiB\n";
      }
      return violation.empty();
    });
    if (threaded && kindOf(violation) == "hang") {
      // The worker may still wait for the window: the rig cannot end
      // cleanly, and a replay would hang again.
      std::cout << "soak violation at operation " << done.size() << " (" << navk::soak::describe(done.back())
                << "): " << violation << "\n";
      std::cout.flush();
      std::_Exit(1);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::cout << "soak window: peak RSS at the end: " << navk::soak::peakResidentKb() << " KiB, live heap "
              << navk::soak::liveHeapKb() << " KiB, " << wall
              << " s wall, " << rig.virtualMs() / 1000 << " s on the virtual clock\n";
    if (threaded) {
      const navk::soak::CloseCounts& c = rig.closes();
      std::cout << "soak window: closes: " << c.attempted << " made (" << c.atBox << " at a box, " << c.duringWrite
                << " with the worker held in a write, " << c.pollingOn << " with polling on), " << c.closed
                << " closed, " << c.deferred << " deferred to an operation's end, " << c.refused
                << " refused during a write\n";
    }
    navk::soak::printSummary(std::cout, ran, violation.empty() ? 0 : 1);
  }
  if (violation.empty()) return 0;

  std::cout << "soak violation at operation " << done.size() << " (" << navk::soak::describe(done.back())
            << "): " << violation << "\n";
  std::cout.flush();
  const std::string kind = kindOf(violation);
  const std::vector<WindowOp> shortest = navk::soak::shrink<WindowOp>(
      done, [&](const std::vector<WindowOp>& candidate) { return kindOf(replay(candidate)) == kind; });
  std::cout << "shrunk violation: " << replay(shortest) << "\n";
  navk::soak::printFailure<WindowOp>(std::cout, options->seed, shortest,
                                     [](const WindowOp& op) { return navk::soak::describe(op); });
  return 1;
}
