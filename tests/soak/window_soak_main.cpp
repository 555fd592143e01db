// navk_soak_window: random operator actions on the main window (offscreen,
// inline operations, virtual time, the simulated unit) under random faults,
// each checked by the oracle. Prints its seed first; on a violation it
// shrinks the actions up to it to the shortest sequence that still fails.
#include <QApplication>
#include <chrono>
#include <iostream>

#include "soak_core.h"
#include "window_soak_rig.h"

namespace {

using navk::soak::WindowOp;
using navk::soak::WindowRig;

// The kind of a violation: its text up to the first colon. A shrunk
// sequence must fail the same way, not just somehow.
std::string kindOf(const std::string& violation) { return violation.substr(0, violation.find(':')); }

// Runs `ops` on a fresh window and unit; the first violation, empty when none.
std::string replay(const std::vector<WindowOp>& ops) {
  WindowRig rig;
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
  std::string error;
  const std::optional<navk::soak::SoakOptions> options = navk::soak::parseSoakOptions(argc, argv, error);
  if (!options) {
    std::cerr << "navk_soak_window: " << error << "\n"
              << "usage: navk_soak_window [--seed N] [--ops N] [--seconds S]\n";
    return 2;
  }
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  navk::soak::printSeed(std::cout, options->seed);
  std::cout.flush();

  navk::soak::Rng rng(options->seed);
  std::vector<WindowOp> done;
  std::string violation;
  const auto wallStart = std::chrono::steady_clock::now();
  {
    WindowRig rig;
    const long ran = navk::soak::runBounded({options->operations, options->seconds}, [&](long index) {
      done.push_back(navk::soak::drawWindowOp(rng));
      violation = rig.step(done.back());
      if (index + 1 == 1000) {
        std::cout << "soak window: peak RSS after 1000 operations: " << navk::soak::peakResidentKb()
                  << " KiB, live heap " << navk::soak::liveHeapKb() << " KiB\n";
      }
      return violation.empty();
    });
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::cout << "soak window: peak RSS at the end: " << navk::soak::peakResidentKb() << " KiB, live heap "
              << navk::soak::liveHeapKb() << " KiB, " << wall
              << " s wall, " << rig.virtualMs() / 1000 << " s on the virtual clock\n";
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
