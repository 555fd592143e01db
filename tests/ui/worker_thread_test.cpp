// The window with its operations on a worker thread: one operation at a time,
// closing while one runs, the EEPROM window, the busy pointer. The simulated
// device runs on virtual time; a driver in front of it holds the worker at a
// chosen write, so that the test acts while the operation is surely running.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QTest>
#include <QToolButton>
#include <condition_variable>
#include <mutex>
#include <sstream>

#include "support/firmware_hex.h"
#include "form_fixture.h"
#include "settings/preferences.h"
#include "support/forwarding_driver.h"
#include "support/temp_dir.h"

namespace navk::test {
namespace {

constexpr int kWaitMs = 20000;

// Holds the thread that makes the n-th write from now, after the write went
// out, until the test releases it.
class HoldingDriver : public ForwardingDriver {
 public:
  using ForwardingDriver::ForwardingDriver;

  void holdAtWrite(int n) {
    std::lock_guard lock(m_);
    writesToHold_ = n;
  }
  bool holding() {
    std::lock_guard lock(m_);
    return holding_;
  }
  void release() {
    std::lock_guard lock(m_);
    writesToHold_ = 0;
    released_ = true;
    cv_.notify_all();
  }

  DriverStatus write(AdapterHandle h, const std::uint8_t* data, std::uint32_t count, std::uint32_t& written) override {
    const DriverStatus s = ForwardingDriver::write(h, data, count, written);
    std::unique_lock lock(m_);
    if (writesToHold_ > 0 && --writesToHold_ == 0) {
      holding_ = true;
      released_ = false;
      cv_.wait(lock, [this] { return released_; });
      holding_ = false;
    }
    return s;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int writesToHold_ = 0;
  bool holding_ = false;
  bool released_ = false;
};

class WorkerThreadTest : public FormFixture {
 protected:
  std::unique_ptr<HoldingDriver> holder;

  void SetUp() override {
    driverInFront = [this](AdapterDriver& simulated) -> AdapterDriver& {
      holder = std::make_unique<HoldingDriver>(simulated);
      return *holder;
    };
    makeRunner = [] { return std::make_unique<ui::ThreadedOperationRunner>(); };
  }

  void TearDown() override {
    if (holder) holder->release();
    if (form) waitIdle();
    // The windows and the adapter layer go before the driver they use.
    form2.reset();
    form.reset();
    link.reset();
  }

  void waitIdle() { ASSERT_TRUE(QTest::qWaitFor([this] { return !form->runner().busy(); }, kWaitMs)); }

  // Starts an operation with `click` and waits until its n-th write holds it.
  void holdAfterWrites(int n, const std::function<void()>& click) {
    holder->holdAtWrite(n);
    click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return holder->holding(); }, kWaitMs));
  }

  void connectNow() {
    form->bbConnect->click();
    waitIdle();
    ASSERT_TRUE(logHas("Mit Gerät verbunden. ID: 42")) << log().join("\n").toStdString();
  }

  void startFlash() {
    hexDir.emplace();
    const std::string hexFile = hexDir->file("fw.hex");
    writeBytes(hexFile, firmwareHex(31));
    dialogs.answers.push_back(true);
    dialogs.files.push_back(hexFile);
    holdAfterWrites(40, [this] { form->bbUpdate->click(); });
    ASSERT_TRUE(QTest::qWaitFor([this] { return history.contains("Block 1 von 232"); }, kWaitMs))
        << "held inside the transfer";
  }

  std::optional<TempDir> hexDir;
};

std::vector<std::string> writesOf(const std::vector<std::string>& wire) {
  std::vector<std::string> writes;
  for (const std::string& w : wire) {
    if (w.rfind("WRITE", 0) == 0) writes.push_back(w);
  }
  return writes;
}

// What the program did on its adapters after the first CLOSE from trace line
// `from` on (the device's side left out): nothing, after a close that ends
// the program.
std::vector<std::string> adapterEventsAfterClose(const std::vector<std::string>& trace, std::size_t from) {
  std::vector<std::string> after;
  bool closed = false;
  for (std::size_t i = from; i < trace.size(); ++i) {
    std::istringstream fields(trace[i]);
    std::string time, adapter, event;
    fields >> time >> adapter >> event;
    if (event == "ECHO" || event == "DEVICE" || event == "NOTE") continue;
    if (closed) after.push_back(trace[i]);
    if (event == "CLOSE") closed = true;
  }
  EXPECT_TRUE(closed) << "the adapter was closed";
  return after;
}

// Preferences that can be read but, once told, no longer written (their
// folder became a file, the disk is full).
class FailingPreferenceStore : public QtPreferenceStore {
 public:
  using QtPreferenceStore::QtPreferenceStore;
  bool failWrites = false;
  std::optional<std::string> write(std::span<const PreferenceValue> values) override {
    if (failWrites && !values.empty()) return values.front().name;
    return QtPreferenceStore::write(values);
  }
};

// Message boxes that run the window's events while they wait for the
// operator, as a real one does: `whileShown` is what happens meanwhile.
class EventLoopDialogs : public ScriptedDialogs {
 public:
  std::function<void()> whileShown;
  void error(const std::string& text) override {
    ScriptedDialogs::error(text);
    if (whileShown) whileShown();
  }
};

TEST_F(WorkerThreadTest, ClicksDuringSendAllAreDroppedAndSendNothing) {
  start("adapters=2");
  ASSERT_TRUE(QTest::qWaitFor([this] { return form->cbCom->count() == 2; }, kWaitMs));
  waitIdle();
  connectNow();
  const std::uint32_t port = link->comPort();
  const std::size_t from = trace.lines().size();
  dialogs.answers.push_back(true);
  holdAfterWrites(10, [this] { form->bbSend->click(); });
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);

  // Every other way of starting something, while the tenth byte is held.
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
           form->bbConnect, form->bbDisconnect, form->bbRead, form->bbReadVersion, form->bbSearchCom, form->bbUpdate,
           form->sbAbfrage, form->bbSendID, form->bInfo, form->bNeuEinmessen, form2->bRead, form2->bReadAll,
           form2->bWrite}) {
    b->setEnabled(true);  // even where the window disables it
    b->click();
  }
  form->cbCom->setCurrentIndex(1);
  emit form->cbCom->activated(1);
  EXPECT_EQ(writesOf(wire(from)).size(), 10u) << "nothing sent while send-all runs";

  holder->release();
  waitIdle();
  QTest::qWait(50);  // anything queued for later would run now
  EXPECT_EQ(log().last(), "Die Einstellungen wurden übertragen!");
  const std::vector<std::string> writes = writesOf(wire(from));
  // Send-all's own: the 28 bytes in address order, then its read-back
  // requests; nothing else.
  ASSERT_GT(writes.size(), 28u);
  for (std::size_t a = 0; a < 28; ++a) {
    EXPECT_EQ(writes[a].substr(12, 2), QString::asprintf("%02X", static_cast<unsigned>(a)).toStdString()) << writes[a];
  }
  for (std::size_t i = 28; i < writes.size(); ++i) EXPECT_EQ(writes[i], "WRITE 3: 0D FF 0C");
  EXPECT_LE(writes.size(), 28u + kReadAllAttempts);
  EXPECT_EQ(dialogs.questions.size(), 1u) << "no second question (update, EEPROM write, ID)";
  EXPECT_FALSE(form->sbAbfrage->isChecked()) << "the polling button shows that nothing polls";
  EXPECT_FALSE(form->timer().enabled());
  EXPECT_EQ(link->comPort(), port);
  EXPECT_EQ(form->cbCom->currentIndex(), 0) << "the list shows the adapter in use";
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(WorkerThreadTest, ClosingDuringAFlashIsRefusedAndTheFlashCompletes) {
  start("fast");
  waitIdle();
  connectNow();
  startFlash();
  EXPECT_FALSE(form->close());
  ASSERT_EQ(dialogs.infos.size(), 1u);
  EXPECT_EQ(dialogs.infos[0],
            "Das Programm kann erst nach dem Update beendet werden!\n\nWird ein laufendes Update unterbrochen,\nso ist "
            "das Gerät nicht mehr funktionsfähig!\n");
  EXPECT_TRUE(form->isVisible());

  holder->release();
  waitIdle();
  EXPECT_TRUE(history.contains("Block 231 von 232"));
  EXPECT_EQ(log(), QStringList{"Programmierung erfolgreich!\nBitte neu verbinden!"}.join("\n").split("\n"));
  EXPECT_TRUE(form->isVisible()) << "the refused close is not carried out later";
  EXPECT_TRUE(form->close()) << "and closing works once the flash has ended";
}

TEST_F(WorkerThreadTest, ClosingDuringAWriteIsRefusedDuringAReadDeferred) {
  start();
  waitIdle();
  connectNow();
  dialogs.answers.push_back(true);
  holdAfterWrites(3, [this] { form->bbSend->click(); });
  EXPECT_FALSE(form->close());
  ASSERT_EQ(dialogs.infos.size(), 1u);
  EXPECT_EQ(dialogs.infos[0],
            "Das Programm kann erst nach der Übertragung beendet werden!\n\nWird eine laufende Übertragung "
            "unterbrochen,\nso ist das Gerät nur halb beschrieben!\n");
  holder->release();
  waitIdle();
  EXPECT_TRUE(form->isVisible());

  holdAfterWrites(1, [this] { form->bbRead->click(); });
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(form->isVisible()) << "still reading";
  EXPECT_EQ(dialogs.infos.size(), 1u) << "a read is not worth a message";
  holder->release();
  waitIdle();
  EXPECT_TRUE(logHas("Gerät wurde ausgelesen!"));
  EXPECT_FALSE(form->isVisible()) << "closed once the read had ended";
}

TEST_F(WorkerThreadTest, TheEepromWindowCannotStartAReadDuringAFlash) {
  start("fast");
  waitIdle();
  connectNow();
  type("mirtak\n");
  ASSERT_TRUE(form2->isVisible());
  startFlash();
  const std::size_t from = trace.lines().size();
  form2->bRead->click();
  form2->bReadAll->click();
  EXPECT_TRUE(form2->bRead->isEnabled());
  EXPECT_TRUE(form2->bReadAll->isEnabled());
  holder->release();
  waitIdle();
  EXPECT_FALSE(history.contains("Adr:0 -> 0x00 (0)"));
  EXPECT_EQ(log(), QStringList{"Programmierung erfolgreich!\nBitte neu verbinden!"}.join("\n").split("\n"));
  for (const std::string& w : writesOf(wire(from))) {
    EXPECT_NE(w.substr(0, 9), "WRITE 3: ") << "a three-byte request among the blocks: " << w;
  }
}

TEST_F(WorkerThreadTest, ConsoleCommandsTypedDuringAnOperationTakeEffectAfterIt) {
  start();
  waitIdle();
  connectNow();
  dialogs.answers.push_back(true);
  holdAfterWrites(5, [this] { form->bbSend->click(); });
  type("warning no\n");
  EXPECT_TRUE(form->session().flags.warningsEnabled) << "the running send-all's flags stay as they were";
  holder->release();
  waitIdle();
  EXPECT_FALSE(form->session().flags.warningsEnabled);
  EXPECT_EQ(log(), QStringList{"Warnhinweise wurden deaktiviert !"});
}

TEST_F(WorkerThreadTest, StoppingThePollingDuringOneOfItsReadsEndsItAfterThatRead) {
  start();
  waitIdle();
  connectNow();
  form->sbAbfrage->click();
  ASSERT_TRUE(form->sbAbfrage->isChecked());
  holdAfterWrites(1, [this] { ASSERT_TRUE(timer->fireNext()); });
  form->sbAbfrage->click();
  EXPECT_FALSE(form->sbAbfrage->isChecked()) << "the button is up at once";
  EXPECT_FALSE(form->bbConnect->isEnabled()) << "the window comes back only after the read";
  const std::size_t from = trace.lines().size();
  holder->release();
  waitIdle();

  EXPECT_FALSE(form->timer().enabled()) << "no next read armed";
  EXPECT_FALSE(timer->fireNext());
  EXPECT_TRUE(writesOf(wire(from)).empty()) << "nothing after the held read's request";
  for (QWidget* w : std::initializer_list<QWidget*>{form->bbConnect, form->bbDisconnect, form->bbRead, form->bbSend,
                                                    form->bbUpdate, form->bInfo}) {
    EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  }
  // And it can be started again.
  form->sbAbfrage->click();
  EXPECT_TRUE(form->sbAbfrage->isChecked());
  EXPECT_TRUE(form->timer().enabled());
}

TEST_F(WorkerThreadTest, APollReadStaysQuietWhenThePollingIsStoppedDuringIt) {
  // Whether the held poll read gets a valid reply decides whether Send is
  // enabled when the polling stops; neither way is the read announced.
  for (const bool deviceAnswers : {true, false}) {
    SCOPED_TRACE(deviceAnswers ? "the device answers" : "the device falls silent");
    start();
    waitIdle();
    connectNow();
    form->bbSend->setEnabled(false);  // so that only the button-up steps can enable it
    const QString comment = form->edComment->text();
    const int readCount = form->session().read.readCount;
    const qsizetype announced = history.count("Gerät wurde ausgelesen!");
    form->sbAbfrage->click();
    holdAfterWrites(1, [this] { ASSERT_TRUE(timer->fireNext()); });
    device().faults().silent = !deviceAnswers;
    form->sbAbfrage->click();
    holder->release();
    waitIdle();

    EXPECT_EQ(history.count("Gerät wurde ausgelesen!"), announced) << "no completion line";
    EXPECT_EQ(form->edComment->text().toStdString(), comment.toStdString());
    EXPECT_EQ(form->session().read.readCount, readCount);
    EXPECT_EQ(form->session().read.readSucceeded, deviceAnswers);
    EXPECT_EQ(form->bbSend->isEnabled(), deviceAnswers) << "enabled as the button-up steps say";
    EXPECT_FALSE(form->sbAbfrage->isChecked());
    EXPECT_FALSE(form->timer().enabled());
    TearDown();
    history.clear();
  }
}

// Closing while polling: nothing may start once the close has begun, the
// adapter is closed with the worker idle, and the program ends.
TEST_F(WorkerThreadTest, ClosingWhileTheErrorBoxWaitsStartsNothingAndEnds) {
  auto store = std::make_unique<FailingPreferenceStore>(prefsFile());
  FailingPreferenceStore& failing = *store;
  prefs = std::move(store);
  EventLoopDialogs box;
  windowDialogs = &box;
  start();
  waitIdle();
  connectNow();
  type("mirtak\n");
  form->sbAbfrage->click();
  ASSERT_TRUE(timer->fireNext());
  waitIdle();
  ASSERT_TRUE(form->timer().enabled()) << "polling, waiting for the next read";
  const std::size_t from = trace.lines().size();

  failing.failWrites = true;
  bool timerOffDuringTheBox = false;
  bool boxShown = false;
  box.whileShown = [&] {
    if (std::exchange(boxShown, true)) return;
    // The operator reads the message; the next read comes due, and clicks
    // arrive in the box's event loop. Whatever starts now is held at its
    // first request, still running when the operator answers.
    timerOffDuringTheBox = !form->timer().enabled();
    holder->holdAtWrite(1);
    timer->fireNext();
    form->Timer1Timer();  // a tick already on its way
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{form->bbRead, form->bbReadVersion, form->bInfo,
                                                                      form->bbConnect, form2->bRead, form2->bReadAll}) {
      b->setEnabled(true);
      b->click();
    }
    form->sbAbfrage->click();
    form->sbAbfrage->click();
    QTest::qWait(50);
  };
  EXPECT_TRUE(form->close());
  EXPECT_EQ(box.errors, std::vector<std::string>{"Konnte Daten für 'ComPort' nicht setzen"});
  EXPECT_TRUE(timerOffDuringTheBox) << "the timer was stopped before the box";
  EXPECT_FALSE(holder->holding()) << "nothing started while the box waited";
  EXPECT_FALSE(form->runner().busy()) << "no operation runs once the window has closed";
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form2->isVisible());
  EXPECT_FALSE(link->isOpen());
  holder->release();
  waitIdle();
  QTest::qWait(50);
  EXPECT_FALSE(form->timer().enabled());
  EXPECT_EQ(adapterEventsAfterClose(trace.lines(), from), std::vector<std::string>{});
}

TEST_F(WorkerThreadTest, ClosingWhenAPollTickIsDueEndsWithoutAnotherRead) {
  // The tick and the close arrive together: the close first, or the tick
  // first, whose read then delays the close.
  for (const bool tickFirst : {false, true}) {
    SCOPED_TRACE(tickFirst ? "the tick first" : "the close first");
    start();
    waitIdle();
    connectNow();
    form->sbAbfrage->click();
    ASSERT_TRUE(timer->fireNext());
    waitIdle();
    clock.waitUntil(timer->dueAt());
    const std::size_t from = trace.lines().size();
    if (tickFirst) {
      ASSERT_TRUE(timer->fireNext());
      EXPECT_FALSE(form->close()) << "deferred while the read runs";
      waitIdle();
    } else {
      EXPECT_TRUE(form->close());
      EXPECT_FALSE(timer->fireNext()) << "the timer was stopped";
      form->Timer1Timer();  // a tick already on its way
      EXPECT_FALSE(form->runner().busy());
      EXPECT_FALSE(form->bbRead->isEnabled()) << "the tick changed nothing";
    }
    QTest::qWait(50);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->timer().enabled()) << "the last read armed no next one";
    EXPECT_FALSE(link->isOpen());
    EXPECT_EQ(writesOf(wire(from)).size(), tickFirst ? 1u : 0u) << "the one read the tick started, nothing more";
    EXPECT_EQ(adapterEventsAfterClose(trace.lines(), from), std::vector<std::string>{});
    TearDown();
    history.clear();
  }
}

TEST_F(WorkerThreadTest, ACloseThatAPotentiometerFieldRefusesLeavesThePollingOn) {
  start();
  waitIdle();
  connectNow();
  form->sbAbfrage->click();
  ASSERT_TRUE(timer->fireNext());
  waitIdle();
  form->edPot1->setText("");
  EXPECT_FALSE(form->close());
  EXPECT_EQ(dialogs.errors, std::vector<std::string>{"'' ist kein gültiger Integerwert"});
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->sbAbfrage->isChecked());
  EXPECT_TRUE(form->timer().enabled()) << "the polling goes on";
  const std::size_t from = trace.lines().size();
  ASSERT_TRUE(timer->fireNext());
  waitIdle();
  EXPECT_EQ(writesOf(wire(from)), std::vector<std::string>{"WRITE 3: 0D FF 0C"}) << "the next poll read";
  EXPECT_TRUE(form->timer().enabled());

  // The operations start again; the read puts the device's value back in the
  // field, and closing goes through.
  form->sbAbfrage->click();
  form->bbRead->click();
  waitIdle();
  EXPECT_EQ(log().last(), "Gerät wurde ausgelesen!");
  EXPECT_TRUE(form->close());
  EXPECT_FALSE(link->isOpen());
}

// The windows' own behaviour, on the inline runner.
using WindowLifetimeTest = FormFixture;

TEST_F(WindowLifetimeTest, ClosingTheMainWindowClosesTheEepromWindowAndEndsTheProgram) {
  start();
  connectDevice();
  type("mirtak\n");
  ASSERT_TRUE(form2->isVisible());
  // The program's own event loop ends when its last window closes; if the
  // EEPROM window stayed, only the guard would end it.
  QTimer::singleShot(0, form.get(), [this] { form->close(); });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  guard.start(kWaitMs);
  EXPECT_EQ(QApplication::exec(), 0) << "the program ended with the main window";
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form2->isVisible());
}

TEST_F(WindowLifetimeTest, DisabledButtonsLookDisabled) {
  start();
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{form->bbConnect, form->bbDisconnect, form->bbSend,
                                                                    form->bbUpdate}) {
    const QPalette p = b->palette();
    EXPECT_NE(p.color(QPalette::Active, QPalette::ButtonText), QApplication::palette(b).color(QPalette::Active, QPalette::ButtonText))
        << b->objectName().toStdString() << " has its colour";
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::ButtonText),
              QApplication::palette(b).color(QPalette::Disabled, QPalette::ButtonText))
        << b->objectName().toStdString() << " is grey when disabled";
  }
}

// A key that cannot be made: the window's constructor throws.
class NoKeyStore : public PreferenceStore {
 public:
  bool keyExists() override { return false; }
  bool createKey() override { return false; }
  Read readInt(const std::string&, std::int32_t&) override { return Read::Missing; }
  Read readString(const std::string&, std::string&) override { return Read::Missing; }
  std::optional<std::string> write(std::span<const PreferenceValue>) override { return std::nullopt; }
  void setAsideBeforeNextWrite() override {}
};

TEST(WindowAdapterObserver, GoesWithTheWindowAlsoWhenItsConstructionFails) {
  VirtualClock clock;
  sim::SimulatedDriver driver(clock);
  AdapterAccess link(driver, clock);
  ScriptedDialogs dialogs;
  {
    QTemporaryDir dir;
    QtPreferenceStore store(dir.filePath("Navk.conf"));
    ui::TForm1 form(ui::FormServices{link, dialogs, store, nullptr});
    EXPECT_TRUE(link.hasOpenObserver());
  }
  EXPECT_FALSE(link.hasOpenObserver());
  NoKeyStore noKey;
  EXPECT_THROW(ui::TForm1(ui::FormServices{link, dialogs, noKey, nullptr}), PreferenceError);
  EXPECT_FALSE(link.hasOpenObserver());
}

}  // namespace
}  // namespace navk::test
