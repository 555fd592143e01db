// How long the window goes without handling its events while the device
// operations run: a 10 ms timer ticks on the window's thread, and the largest
// gap between two ticks is printed for each operation. The simulated device
// runs on real time (no `fast`), so every wait and read time-out is as long
// as on a real line. A whole flash takes over a minute; the run several.
//
//   build/bench/navk_window_bench            all operations
//   build/bench/navk_window_bench connect    only those named
//
// Target: every largest gap at most 50 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QPushButton>
#include <QStringList>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "common/dialogs.h"
#include "link/adapter_access.h"
#include "settings/qt_preference_store.h"
#include "sim/sim_options.h"
#include "sim/sim_world.h"
#include "support/firmware_hex.h"
#include "ui/form1.h"
#include "ui/form2.h"

namespace {

constexpr int kTickMs = 10;
constexpr int kTargetGapMs = 50;
constexpr int kPollingMs = 10000;

// Every question answered Yes; the open dialog gives the firmware file.
class YesDialogs : public navk::Dialogs {
 public:
  std::string hexFile;
  bool askYesNo(const std::string&) override { return true; }
  void info(const std::string&) override {}
  void error(const std::string&) override {}
  std::optional<std::string> openFile(const navk::FileDialogRequest&) override { return hexFile; }
  std::optional<std::string> saveFile(const navk::FileDialogRequest&) override { return std::nullopt; }
  void beep(navk::BeepKind) override {}
};

// The main window and the EEPROM window on a simulated world in real time.
struct Window {
  QTemporaryDir dir;
  std::unique_ptr<navk::Clock> clock;
  std::unique_ptr<navk::sim::SimWorld> world;
  std::unique_ptr<navk::AdapterAccess> link;
  YesDialogs dialogs;
  std::unique_ptr<navk::QtPreferenceStore> prefs;
  std::unique_ptr<navk::ui::TForm1> form;
  std::unique_ptr<navk::ui::TForm2> form2;

  explicit Window(const std::string& simOptions) {
    const navk::sim::SimOptionsResult parsed = navk::sim::parseSimOptions(simOptions);
    clock = navk::sim::makeSimClock(*parsed.config);
    std::string error;
    world = navk::sim::SimWorld::create(*parsed.config, *clock, error);
    if (!world) throw std::runtime_error(error);
    link = std::make_unique<navk::AdapterAccess>(world->driver(), *clock);
    prefs = std::make_unique<navk::QtPreferenceStore>(dir.filePath("Navk.conf"));
    dialogs.hexFile = dir.filePath("fw.hex").toStdString();
    std::ofstream(dialogs.hexFile) << navk::test::firmwareHex(24);  // 232 blocks
    // The operations on their worker thread, as in the program.
    form = std::make_unique<navk::ui::TForm1>(navk::ui::FormServices{
        *link, dialogs, *prefs, nullptr, {}, {}, std::make_unique<navk::ui::ThreadedOperationRunner>()});
    form2 = std::make_unique<navk::ui::TForm2>(form->session());
    form->setEepromWindow(form2.get());
    form->show();
  }
};

// Whether the operation a click started has ended.
bool idle(navk::ui::TForm1& form) { return !form.runner().busy(); }

// When the largest gap of the last measurement ended, in ms from its start:
// where to look when a gap is over the target.
qint64 largestGapEnd = 0;

// Runs `start` from the event loop and handles events until `done`; returns
// the largest gap between two ticks of the 10 ms timer meanwhile, in ms.
qint64 largestGap(const std::function<void()>& start, const std::function<bool()>& done) {
  QElapsedTimer elapsed;
  qint64 lastTick = 0;
  qint64 largest = 0;
  largestGapEnd = 0;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  ticker.setInterval(kTickMs);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = elapsed.elapsed();
    if (now - lastTick > largest) {
      largest = now - lastTick;
      largestGapEnd = now;
    }
    lastTick = now;
  });
  bool started = false;
  elapsed.start();
  ticker.start();
  QTimer::singleShot(0, [&] {
    start();
    started = true;
  });
  while (!started || !done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const qint64 now = elapsed.elapsed();
  if (now - lastTick > largest) {
    largest = now - lastTick;
    largestGapEnd = now;
  }
  return largest;
}

// Clicks the button and waits until what it started has ended.
qint64 clickGap(navk::ui::TForm1& form, QAbstractButton* button) {
  return largestGap([button] { button->click(); }, [&form] { return idle(form); });
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::set<std::string> wanted;
  for (int i = 1; i < argc; ++i) wanted.insert(argv[i]);
  auto want = [&](const std::string& name) { return wanted.empty() || wanted.count(name) > 0; };

  bool allWithin = true;
  // The operation's duration and the last line it logged show that it ran
  // to its end.
  QElapsedTimer took;
  auto report = [&](const char* name, const Window& w, qint64 gap) {
    const QStringList log = w.form->Memo1->lines();
    std::printf("%-14s largest gap %6lld ms%s  (ending at %lld ms; took %lld ms; log: %s)\n", name,
                static_cast<long long>(gap), gap > kTargetGapMs ? " OVER 50 ms" : "",
                static_cast<long long>(largestGapEnd), static_cast<long long>(took.elapsed()),
                log.isEmpty() ? "" : QString(log.last()).replace('\n', ' ').toUtf8().constData());
    std::fflush(stdout);
    allWithin = allWithin && gap <= kTargetGapMs;
  };

  {
    Window w("");
    largestGap([] {}, [&] { return idle(*w.form); });  // the port search of the shown window
    took.start();
    const qint64 connect = clickGap(*w.form, w.form->bbConnect);
    if (want("connect")) report("connect", w, connect);
    if (want("polling")) {
      QElapsedTimer polled;
      took.start();
      const qint64 polling = largestGap(
          [&] {
            polled.start();
            w.form->sbAbfrage->click();
          },
          [&] { return polled.elapsed() >= kPollingMs && idle(*w.form); });
      report("polling 10 s", w, polling);
      w.form->sbAbfrage->click();
      largestGap([] {}, [&] { return idle(*w.form); });
    }
    if (want("send-all")) {
      took.start();
      report("send-all", w, clickGap(*w.form, w.form->bbSend));
    }
    if (want("flash")) {
      took.start();
      report("flash", w, clickGap(*w.form, w.form->bbUpdate));
    }
  }
  if (want("eeprom")) {
    Window w("devices=0");
    largestGap([] {}, [&] { return idle(*w.form); });
    w.form2->udAdrStart->setPosition(0);
    w.form2->udAdrEnd->setPosition(3);
    took.start();
    report("eeprom 0..3", w, clickGap(*w.form, w.form2->bRead));
  }
  return allWithin ? 0 : 1;
}
