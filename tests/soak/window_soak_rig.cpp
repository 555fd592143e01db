#include "window_soak_rig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QWindow>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// From the sanitizers' allocator interface, whose header gcc does not ship.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "device/parameter_block.h"
#include "sim/sim_options.h"
#include "support/firmware_hex.h"
#include "support/forwarding_driver.h"
#include "ui/operation_runner.h"
#include "update/hex_text.h"

namespace navk::soak {

namespace {

const QString kConnected = "Mit Gerät verbunden. ID: ";
const QString kReadDone = "Gerät wurde ausgelesen!";
const QString kNoAnswer = "Keine oder falsche Antwort vom Gerät !!!";
const QString kSent = "Die Einstellungen wurden übertragen!";
const QString kSendDiffers = "Das Gerät hat die Einstellungen nicht übernommen!";
const QString kSendNoReadBack = "Fehler beim Auslesen der Einstellungen!";
const QString kIdDone = "Die ID wurde richtig übertragen.";
const QString kIdFailed = "Die ID wurde nicht oder falsch übertragen!!!";
const QString kTkDone = "Temperatur TK wurde richtig übertragen.";
const QString kTkFailed = "Temperatur TK wurde nicht oder falsch übertragen!!!";
const QString kFlashed = "Programmierung erfolgreich!";
const QString kFlashFailed = "Programmierung fehlgeschlagen!";
const QString kUpdateStarting = "-> schalte Gerät in den Updatemodus !";
const QString kUpdateModeOn = "Updatemodus eingeschaltet!";
const QString kLeftInBootloader = "Gerät bleibt im Bootloader, evtl. ohne gültiges Programm! Bitte neu flashen!";
const QString kStillInUpdateMode = "Gerät ist noch im Updatemodus! Verlassen durch Ausschalten!";
const QString kDisconnected = "Verbindung getrennt, Gerät im Betriebsmodus !";

// The catalogue: two IDs with and one without a TK.
const char* const kCatalogue =
    R"({"DATE":"2024-03-18","IDS":[{"ID":42,"TYP":"NK-3","LEGENDE":"Demo"},)"
    R"({"ID":300,"TYP":"NK-1","TK":96,"LEGENDE":"Band"},{"ID":1234,"TYP":"NK-2","LEGENDE":"Tor"}]})";
constexpr int kCatalogueTk300 = 96;
const char* const kIdTexts[] = {"42", "300", "1234", "7777", "x1"};
const char* const kCommands[] = {"mirtak", "warning no", "warning yes", "velko yes", "velko no", "parsu"};
constexpr int kImageVersions[] = {24, 31, 25};  // full, full, only the last block
constexpr int kIniFiles = 3;
constexpr int kEditors = 19;
constexpr int kInterjections = 9;
// A bound no single action may pass on virtual time: the longest, an update
// of the whole image with repeated blocks, needs well under a minute.
constexpr std::int64_t kMaxVirtualMsPerAction = 10 * 60 * 1000;
// The wall time one action may take: the worker runs on virtual time, so
// only the program's own work counts, several times slower under
// ThreadSanitizer.
#if defined(__SANITIZE_THREAD__)
constexpr double kMaxWallSecondsPerAction = 150;
#else
constexpr double kMaxWallSecondsPerAction = 30;
#endif

const char* kindName(WindowOpKind k) {
  switch (k) {
    case WindowOpKind::Connect: return "connect";
    case WindowOpKind::Disconnect: return "disconnect";
    case WindowOpKind::Read: return "read";
    case WindowOpKind::Send: return "send";
    case WindowOpKind::Edit: return "edit";
    case WindowOpKind::SaveIni: return "save-ini";
    case WindowOpKind::LoadIni: return "load-ini";
    case WindowOpKind::Update: return "update";
    case WindowOpKind::SendId: return "send-id";
    case WindowOpKind::PollToggle: return "poll-button";
    case WindowOpKind::PollTick: return "poll-tick";
    case WindowOpKind::Version: return "version";
    case WindowOpKind::Info: return "info";
    case WindowOpKind::Recalibrate: return "recalibrate";
    case WindowOpKind::Command: return "command";
    case WindowOpKind::EepromPoke: return "eeprom-write";
    case WindowOpKind::EepromRead: return "eeprom-read";
    case WindowOpKind::EepromImage: return "eeprom-image";
    case WindowOpKind::PortSearch: return "port-search";
  }
  return "?";
}

const char* closeMomentName(CloseMoment m) {
  switch (m) {
    case CloseMoment::None: return "none";
    case CloseMoment::Idle: return "idle";
    case CloseMoment::AtBox: return "box";
    case CloseMoment::AtWrite: return "write";
  }
  return "?";
}

const char* operationName(ui::OperationKind k) {
  switch (k) {
    case ui::OperationKind::PortSearch: return "port search";
    case ui::OperationKind::Connect: return "connect";
    case ui::OperationKind::Disconnect: return "disconnect";
    case ui::OperationKind::Read: return "read";
    case ui::OperationKind::Poll: return "poll read";
    case ui::OperationKind::VersionQuery: return "version query";
    case ui::OperationKind::InfoQuery: return "info query";
    case ui::OperationKind::Recalibrate: return "recalibration";
    case ui::OperationKind::SendAll: return "send-all";
    case ui::OperationKind::Update: return "update";
    case ui::OperationKind::SendId: return "ID programming";
    case ui::OperationKind::EepromRead: return "EEPROM read";
    case ui::OperationKind::EepromWrite: return "EEPROM write";
  }
  return "?";
}

const char* interjectionName(int i) {
  static const char* const names[kInterjections] = {"read", "connect", "send", "load-ini", "poll-button",
                                                    "port-search", "eeprom-image", "update", "disconnect"};
  return i >= 0 && i < kInterjections ? names[i] : "none";
}

sim::DeviceFaults deviceFaultsFor(const Fault& f) {
  sim::DeviceFaults d;
  using K = sim::BlockVerdictFault::Kind;
  switch (f.kind) {
    case FaultKind::Silent: d.silent = true; break;
    case FaultKind::Short: d.shortBy = f.amount; break;
    case FaultKind::Checksum: d.checksumOff = true; break;
    case FaultKind::ReadPair: d.readPairDiffers = true; break;
    case FaultKind::NoWrite: d.writesIgnored = true; break;
    case FaultKind::NoHandshake: d.noHandshake = true; break;
    case FaultKind::BootNoise: d.bootNoise = true; break;
    case FaultKind::VerdictReject: d.verdicts.push_back({K::Reject, static_cast<std::uint16_t>(f.amount), f.times}); break;
    case FaultKind::VerdictUnknown: d.verdicts.push_back({K::Unknown, static_cast<std::uint16_t>(f.amount), f.times}); break;
    case FaultKind::VerdictNone: d.verdicts.push_back({K::None, static_cast<std::uint16_t>(f.amount), f.times}); break;
    default: break;
  }
  return d;
}

std::uint64_t peakRssKb() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == "VmHWM:") {
      std::uint64_t kb = 0;
      status >> kb;
      return kb;
    }
  }
  return 0;
}

}  // namespace

std::uint64_t peakResidentKb() { return peakRssKb(); }

std::uint64_t liveHeapKb() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizer's allocator serves every allocation; glibc's counts nothing.
  return __sanitizer_get_current_allocated_bytes() / 1024;
#else
  const struct mallinfo2 info = mallinfo2();
  return (info.uordblks + info.hblkhd) / 1024;
#endif
}

WindowOp drawWindowOp(Rng& rng) {
  // Weights: the device buttons and edits often, the long update seldom.
  static const std::vector<std::pair<WindowOpKind, int>> weights = {
      {WindowOpKind::Connect, 10},    {WindowOpKind::Disconnect, 4},  {WindowOpKind::Read, 12},
      {WindowOpKind::Send, 12},       {WindowOpKind::Edit, 14},       {WindowOpKind::SaveIni, 3},
      {WindowOpKind::LoadIni, 3},     {WindowOpKind::Update, 2},      {WindowOpKind::SendId, 5},
      {WindowOpKind::PollToggle, 4},  {WindowOpKind::PollTick, 6},    {WindowOpKind::Version, 3},
      {WindowOpKind::Info, 3},        {WindowOpKind::Recalibrate, 3}, {WindowOpKind::Command, 4},
      {WindowOpKind::EepromPoke, 5},  {WindowOpKind::EepromRead, 4},  {WindowOpKind::EepromImage, 2},
      {WindowOpKind::PortSearch, 2},
  };
  int total = 0;
  for (const auto& w : weights) total += w.second;
  std::int64_t roll = rng.between(0, total - 1);
  WindowOp op;
  for (const auto& w : weights) {
    if (roll < w.second) {
      op.kind = w.first;
      break;
    }
    roll -= w.second;
  }
  static const std::vector<FaultKind> kinds = {
      FaultKind::Silent,        FaultKind::Short,          FaultKind::Checksum,    FaultKind::ReadPair,
      FaultKind::NoWrite,       FaultKind::NoHandshake,    FaultKind::BootNoise,   FaultKind::VerdictReject,
      FaultKind::VerdictUnknown, FaultKind::VerdictNone,   FaultKind::Unplug,      FaultKind::Replug,
      FaultKind::Replug,
  };
  op.fault = drawFault(rng, kinds, 60, 400);
  switch (op.kind) {
    case WindowOpKind::Edit:
      op.a = static_cast<int>(rng.between(0, kEditors - 1));
      op.b = static_cast<int>(rng.between(-6, 6));
      break;
    case WindowOpKind::SaveIni:
    case WindowOpKind::LoadIni: op.a = static_cast<int>(rng.between(0, kIniFiles)); break;  // kIniFiles: cancelled
    case WindowOpKind::Update: op.a = static_cast<int>(rng.between(0, 4)); break;       // 3: bad file, 4: cancelled
    case WindowOpKind::SendId: op.a = static_cast<int>(rng.between(0, 4)); break;
    case WindowOpKind::Command: op.a = static_cast<int>(rng.between(0, 5)); break;
    case WindowOpKind::EepromPoke:
      op.a = static_cast<int>(rng.between(28, 199));
      op.b = static_cast<int>(rng.between(0, 255));
      break;
    case WindowOpKind::EepromRead:
      op.a = static_cast<int>(rng.between(0, 199));
      op.b = static_cast<int>(rng.between(0, 7));
      break;
    default: break;
  }
  op.confirm = rng.chance(85);
  op.interject = rng.chance(25) ? static_cast<int>(rng.between(0, kInterjections - 1)) : -1;
  return op;
}

WindowOp drawThreadedWindowOp(Rng& rng) {
  WindowOp op = drawWindowOp(rng);
  if (rng.chance(15)) {
    static const std::vector<CloseMoment> moments = {CloseMoment::Idle, CloseMoment::AtBox, CloseMoment::AtWrite};
    op.close = rng.pick(moments);
    // Most operations make one or two writes (a read, a query, a poll); a
    // send-all, an update or an EEPROM image many.
    op.closeAtWrite = static_cast<int>(rng.chance(70) ? rng.between(1, 2) : rng.between(3, 40));
  }
  return op;
}

std::string describe(const WindowOp& op) {
  std::string s = kindName(op.kind);
  switch (op.kind) {
    case WindowOpKind::Edit: s += "(" + std::to_string(op.a) + "," + std::to_string(op.b) + ")"; break;
    case WindowOpKind::SaveIni:
    case WindowOpKind::LoadIni:
    case WindowOpKind::Update: s += "(" + std::to_string(op.a) + ")"; break;
    case WindowOpKind::SendId: s += std::string("(") + kIdTexts[op.a] + ")"; break;
    case WindowOpKind::Command: s += std::string("(") + kCommands[op.a] + ")"; break;
    case WindowOpKind::EepromPoke:
    case WindowOpKind::EepromRead: s += "(" + std::to_string(op.a) + "," + std::to_string(op.b) + ")"; break;
    default: break;
  }
  if (!op.confirm) s += " no";
  if (op.fault.kind != FaultKind::None) s += " [" + faultName(op.fault) + "]";
  if (op.interject >= 0) s += std::string(" +click ") + interjectionName(op.interject);
  if (op.close != CloseMoment::None) {
    s += std::string(" +close ") + closeMomentName(op.close);
    if (op.close == CloseMoment::AtWrite) s += " " + std::to_string(op.closeAtWrite);
  }
  return s;
}

// Threaded, it holds the worker after a chosen write until the window's
// thread releases it, so that a close surely comes while the operation runs.
class CountingDriver : public test::ForwardingDriver {
 public:
  using ForwardingDriver::ForwardingDriver;
  // Counted on the worker, read on the window's thread while it runs.
  std::atomic<std::uint64_t> bytesWritten = 0;
  std::atomic<std::uint64_t> bytesFromWindowThread = 0;

  DriverStatus write(AdapterHandle h, const std::uint8_t* data, std::uint32_t count, std::uint32_t& written) override {
    const DriverStatus s = ForwardingDriver::write(h, data, count, written);
    bytesWritten += written;
    if (std::this_thread::get_id() == windowThread_) {
      bytesFromWindowThread += written;
    } else {
      holdIfDue();
    }
    return s;
  }

  // Holds the worker after its n-th write from now; 0 holds nothing and
  // releases a held one.
  void holdAtWrite(int n) {
    std::lock_guard lock(m_);
    writesToHold_ = n;
    if (n == 0) {
      released_ = true;
      cv_.notify_all();
    }
  }
  bool holding() {
    std::lock_guard lock(m_);
    return holding_;
  }
  void release() { holdAtWrite(0); }

 private:
  void holdIfDue() {
    std::unique_lock lock(m_);
    if (writesToHold_ <= 0 || --writesToHold_ > 0) return;
    holding_ = true;
    released_ = false;
    cv_.wait(lock, [this] { return released_; });
    holding_ = false;
  }

  const std::thread::id windowThread_ = std::this_thread::get_id();
  std::mutex m_;
  std::condition_variable cv_;
  int writesToHold_ = 0;
  bool holding_ = false;
  bool released_ = false;
};


// Answers every question of an action alike and gives its file; at the
// first question, box or beep it makes the action's click, while the
// operation still runs.
class InterjectingDialogs : public test::ScriptedDialogs {
 public:
  bool answer = true;
  std::optional<std::string> file;
  std::function<void()> whileRunning;  // taken at its first use
  std::function<void()> whileBoxShown;  // taken at the first box, after whileRunning

  bool askYesNo(const std::string& text) override {
    questions.push_back(text);
    fire();
    box();
    return answer;
  }
  void info(const std::string& text) override {
    ScriptedDialogs::info(text);
    fire();
    box();
  }
  void error(const std::string& text) override {
    ScriptedDialogs::error(text);
    fire();
    box();
  }
  std::optional<std::string> openFile(const FileDialogRequest& request) override {
    fileRequests.push_back(request);
    fire();
    box();
    return file;
  }
  std::optional<std::string> saveFile(const FileDialogRequest& request) override {
    fileRequests.push_back(request);
    fire();
    box();
    return file;
  }
  void beep(BeepKind kind) override {
    ScriptedDialogs::beep(kind);
    fire();
  }
  // Nothing the soak keeps grows with the run.
  void forget() {
    questions.clear();
    infos.clear();
    errors.clear();
    fileRequests.clear();
    beeps.clear();
  }

 private:
  void fire() {
    if (!whileRunning) return;
    auto f = std::move(whileRunning);
    whileRunning = nullptr;
    f();
  }
  void box() {
    if (!whileBoxShown) return;
    auto f = std::move(whileBoxShown);
    whileBoxShown = nullptr;
    f();
  }
};

WindowRig::WindowRig(bool threaded) : threaded_(threaded) {
  const std::string catalogue = dir_.filePath("ids.json").toStdString();
  std::ofstream(catalogue) << kCatalogue;
  for (int i = 0; i < 3; ++i) {
    std::string text;
    if (i == 2) {
      // A small image: only the last block, which carries the version mark.
      std::vector<std::uint8_t> last(16, 0x55);
      last[14] = static_cast<std::uint8_t>(kImageVersions[i]);
      last[15] = static_cast<std::uint8_t>(~kImageVersions[i]);
      text = test::dataRecord(0x39F0, last) + "\n" + test::kEndOfFileRecord + "\n";
    } else {
      text = test::firmwareHex(static_cast<std::uint8_t>(kImageVersions[i]));
    }
    std::ofstream(dir_.filePath(QString("fw%1.hex").arg(i)).toStdString()) << text;
  }
  std::ofstream(dir_.filePath("fw3.hex").toStdString()) << ":10000000ZZ\nno hex at all\n";
  {
    QSettings s(dir_.filePath("Navk.conf"), QSettings::IniFormat);
    s.setValue("Admin", 1);
    s.setValue("edPfadID", QString::fromStdString(catalogue));
  }

  const sim::SimOptionsResult parsed = sim::parseSimOptions("");
  std::string error;
  world_ = sim::SimWorld::create(*parsed.config, clock_, error);
  // A shrunk sequence is easier to understand with the wire in view.
  if (const char* trace = std::getenv("NAVK_SOAK_TRACE"); trace && *trace) world_->traceToFile(trace);
  counting_ = std::make_unique<CountingDriver>(world_->driver());
  link_ = std::make_unique<AdapterAccess>(*counting_, clock_);
  dialogs_ = std::make_unique<InterjectingDialogs>();
  prefs_ = std::make_unique<QtPreferenceStore>(dir_.filePath("Navk.conf"));
  buildWindow();
}

void WindowRig::buildWindow() {
  auto pollTimer = std::make_unique<ui::VirtualPollTimer>(clock_);
  timer_ = pollTimer.get();
  std::unique_ptr<ui::OperationRunner> runner;
  if (threaded_) runner = std::make_unique<ui::ThreadedOperationRunner>();
  form_ = std::make_unique<ui::TForm1>(
      ui::FormServices{*link_, *dialogs_, *prefs_, std::move(pollTimer), {}, {}, std::move(runner)});
  form2_ = std::make_unique<ui::TForm2>(form_->session());
  form_->setEepromWindow(form2_.get());
  QObject::connect(form_->Memo1, &ui::ConsoleMemo::lineAppended, [this](const QString& l) {
    // A line may hold several ("Programmierung erfolgreich!\nBitte neu verbinden!").
    lines_ << l.split('\n');
  });
  form_->show();
  if (threaded_) {
    // The moment the window goes: the worker must be idle and the adapter
    // closed, and nothing may be sent from here on. (Its window's signal, not
    // an event filter on it: that would also read the queued calls' events,
    // which Qt makes on the worker where ThreadSanitizer cannot see it.)
    hideWatch_ = QObject::connect(form_->windowHandle(), &QWindow::visibleChanged, [this](bool visible) {
      if (visible) return;
      close_.hidden = true;
      close_.busyAtHide = form_->runner().busy();
      close_.linkOpenAtHide = !close_.busyAtHide && link_->isOpen();
      close_.bytesAtHide = counting_->bytesWritten;
    });
  }
  // The port search the window starts with runs on the worker.
  if (threaded_) waitForTheWorker();
}

WindowRig::~WindowRig() {
  if (threaded_) {
    // A held worker goes on; nothing is closed any more.
    close_.made = true;
    counting_->release();
    QObject::disconnect(hideWatch_);
    waitForTheWorker();
  }
  form2_.reset();
  form_.reset();
}

bool WindowRig::waitForTheWorker() {
  const bool ended = QTest::qWaitFor(
      [this] {
        if (counting_->holding()) {
          closeNow("write");
          counting_->release();
        }
        return !form_->runner().busy();
      },
      static_cast<int>(kMaxWallSecondsPerAction * 1000));
  // An action with fewer writes than chosen holds nothing later.
  counting_->holdAtWrite(0);
  // What the operation's end queued (a close deferred until it, a frame change).
  QCoreApplication::processEvents();
  return ended;
}

void WindowRig::closeNow(const char* moment) {
  if (close_.made || !form_->isVisible()) return;
  close_.made = true;
  close_.moment = moment;
  close_.running = form_->runner().running();
  close_.pollingOn = form_->sbAbfrage->isChecked();
  close_.infosBefore = dialogs_->infos.size();
  close_.errorsBefore = dialogs_->errors.size();
  close_.returned = form_->close();
}

std::string WindowRig::checkClose() {
  const bool closed = !form_->isVisible();
  if (!close_.made) return closed ? "close: the window went though nobody closed it" : "";
  ++closes_.attempted;
  if (close_.pollingOn) ++closes_.pollingOn;
  if (std::string(close_.moment) == "box") ++closes_.atBox;
  if (std::string(close_.moment) == "write") ++closes_.duringWrite;
  const std::string at = std::string(" (closed at ") + close_.moment + ", " +
                         (close_.running ? std::string("during a ") + operationName(*close_.running) : "nothing running") +
                         (close_.pollingOn ? ", polling on)" : ")");

  if (close_.running && ui::leavesDeviceBrokenWhenInterrupted(*close_.running)) {
    // Refused with a message; the operation ends and the window goes on.
    ++closes_.refused;
    if (closed || close_.returned) return "close: the window closed during an operation an interruption breaks" + at;
    if (dialogs_->infos.size() <= close_.infosBefore) return "close: a refused close did not say why" + at;
    if (form_->runner().refusing()) return "close: the window takes no operation after a refused close" + at;
    return {};
  }
  if (close_.running) {
    if (close_.returned) return "close: close() said closed while an operation ran" + at;
    ++closes_.deferred;
  }
  if (!closed) {
    // Only an editor that holds no number keeps the window, with a box
    // saying so, and the window takes operations again.
    if (dialogs_->errors.size() > close_.errorsBefore && !form_->runner().refusing()) return {};
    return "close: the window stayed open" + at;
  }
  ++closes_.closed;
  if (!close_.hidden) return "close: the window went without a hide" + at;
  if (close_.busyAtHide) return "close: the window closed while an operation ran" + at;
  if (close_.linkOpenAtHide) return "close: the adapter stayed open after the window closed" + at;
  if (form2_->isVisible()) return "close: the EEPROM window stayed open" + at;
  if (form_->timer().enabled()) return "close: the polling timer runs on after the window closed" + at;
  // A tick already on its way when the window closed starts nothing (an
  // operation would be running at once, even one that fails at once on the
  // closed adapter).
  form_->Timer1Timer();
  if (form_->runner().busy()) {
    waitForTheWorker();
    return "close: a poll tick started an operation after the window closed" + at;
  }
  if (counting_->bytesWritten != close_.bytesAtHide) {
    return "close: " + std::to_string(counting_->bytesWritten - close_.bytesAtHide) +
           " bytes sent after the window closed" + at;
  }
  return {};
}

std::uint64_t WindowRig::virtualMs() const {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now()).count());
}

void WindowRig::applyFault(const Fault& fault) {
  sim::SimAdapter& adapter = world_->adapter(0);
  if (fault.kind == FaultKind::Replug) {
    if (!adapter.plugged()) world_->simDriver().replug(adapter);
    return;
  }
  if (fault.kind == FaultKind::Unplug) {
    adapter.unplugAfterBytes(static_cast<std::uint32_t>(fault.amount));
    return;
  }
  world_->device(0)->setFaults(deviceFaultsFor(fault));
}

void WindowRig::clearFault() {
  world_->adapter(0).unplugAfterBytes(std::nullopt);
  world_->device(0)->setFaults({});
  unplugged_ = !world_->adapter(0).plugged();
}

std::array<std::uint8_t, 28> WindowRig::editorBlock() {
  // The editors as send-all would take them: set_var into the session's
  // block, which is put back as it was.
  ParameterBlock& block = form_->session().block;
  const ParameterBlock kept = block;
  form_->set_var();
  std::array<std::uint8_t, 28> shown{};
  std::copy_n(block.begin(), 28, shown.begin());
  block = kept;
  return shown;
}

bool WindowRig::lineSeen(const QString& line) const { return lines_.contains(line); }

bool WindowRig::lineStarts(const QString& prefix) const {
  for (const QString& l : lines_) {
    if (l.startsWith(prefix)) return true;
  }
  return false;
}

void WindowRig::interject(int which) {
  // A click while the operation runs is dropped: nothing goes on the wire
  // and the running operation stays the one that runs.
  // Threaded, the worker goes on writing while a posted beep interjects:
  // only a byte the click wrote on the window's thread counts.
  std::atomic<std::uint64_t>& written = threaded_ ? counting_->bytesFromWindowThread : counting_->bytesWritten;
  const std::uint64_t before = written;
  const auto running = form_->runner().running();
  if (!running) return;  // the question came before the operation started
  const std::size_t fileQuestions = dialogs_->fileRequests.size();
  switch (which) {
    case 0: form_->bbRead->click(); break;
    case 1: form_->bbConnect->click(); break;
    case 2: form_->bbSend->click(); break;
    case 3: form_->bbLoad->click(); break;
    case 4: form_->sbAbfrage->click(); break;
    case 5: form_->bbSearchCom->click(); break;
    case 6: form2_->bReadAll->click(); break;
    case 7: form_->bbUpdate->click(); break;
    case 8: form_->bbDisconnect->click(); break;
    default: break;
  }
  if (written != before) {
    interjectProblem_ = std::string("click-during-op: a click on ") + interjectionName(which) + " sent " +
                        std::to_string(written - before) + " bytes while an operation ran";
  } else if (form_->runner().running() != running) {
    interjectProblem_ = std::string("click-during-op: a click on ") + interjectionName(which) +
                        " changed the running operation";
  } else if (dialogs_->fileRequests.size() != fileQuestions) {
    interjectProblem_ = std::string("click-during-op: a click on ") + interjectionName(which) +
                        " opened a file dialog while an operation ran";
  }
}

void WindowRig::perform(const WindowOp& op) {
  ui::TForm1& f = *form_;
  const auto click = [](QAbstractButton* b) { b->click(); };  // does nothing on a disabled button
  switch (op.kind) {
    case WindowOpKind::Connect: click(f.bbConnect); break;
    case WindowOpKind::Disconnect: click(f.bbDisconnect); break;
    case WindowOpKind::Read: click(f.bbRead); break;
    case WindowOpKind::Send: click(f.bbSend); break;
    case WindowOpKind::Edit: {
      ui::UpDown* const updowns[] = {f.udMinTime,    f.udDynTime,     f.udCH0TimeMin,  f.udCH0TimeMax,  f.udCH1TimeMin,
                                 f.udCH1TimeMax, f.udCH2TimeMin,  f.udCH2TimeMax,  f.udOffsetMin,   f.udOffsetMax,
                                 f.udOffsetDyn,  f.udSteigungMin, f.udSteigungMax, f.udSteigungDyn, f.udTempKomp};
      constexpr int kUpDowns = static_cast<int>(std::size(updowns));
      if (op.a < kUpDowns) {
        ui::UpDown* u = updowns[op.a];
        if (!u->isEnabled()) return;
        for (int i = 0; i < std::abs(op.b); ++i) op.b > 0 ? u->clickUp() : u->clickDown();
      } else if (op.a == kUpDowns) {
        if (!f.cbZyklen->isEnabled()) return;
        f.cbZyklen->setCurrentIndex((std::abs(op.b) % f.cbZyklen->count()));
      } else if (op.a == kUpDowns + 1) {
        click(f.chkTempKomp);
      } else if (op.a == kUpDowns + 2) {
        click(f.chkIntReferenz);
      } else {
        if (!f.edPot0->isEnabled() || f.edPot0->isReadOnly()) return;
        f.edPot0->setText(QString::number(100 + op.b * 10));
      }
      edited_ = true;
      break;
    }
    case WindowOpKind::SaveIni:
    case WindowOpKind::LoadIni: {
      if (op.a < kIniFiles) {
        dialogs_->file = dir_.filePath(QString("s%1.ini").arg(op.a)).toStdString();
      }
      if (op.kind == WindowOpKind::SaveIni) {
        click(f.bbSave);
      } else {
        click(f.bbLoad);
        edited_ = true;
      }
      break;
    }
    case WindowOpKind::Update:
      if (op.a < 4) dialogs_->file = dir_.filePath(QString("fw%1.hex").arg(op.a)).toStdString();
      click(f.bbUpdate);
      break;
    case WindowOpKind::SendId:
      if (!f.edID->isEnabled()) return;
      f.edID->setText(kIdTexts[op.a]);
      click(f.bbSendID);
      break;
    case WindowOpKind::PollToggle: click(f.sbAbfrage); break;
    case WindowOpKind::PollTick: timer_->fireNext(); break;
    case WindowOpKind::Version: click(f.bbReadVersion); break;
    case WindowOpKind::Info: click(f.bInfo); break;
    case WindowOpKind::Recalibrate: click(f.bNeuEinmessen); break;
    case WindowOpKind::Command: {
      f.Memo1->setFocus();
      f.Memo1->moveCursor(QTextCursor::End);
      const QString text = QString(kCommands[op.a]) + "\n";
      for (QChar c : text) {
        if (c == '\n') {
          QTest::keyClick(f.Memo1, Qt::Key_Return);
        } else {
          QTest::keyClick(f.Memo1, c.toLatin1());
        }
      }
      break;
    }
    case WindowOpKind::EepromPoke:
      if (!form2_->isVisible()) return;  // the operator cannot reach it
      form2_->udAdress->setPosition(op.a);
      form2_->udData->setPosition(op.b);
      click(form2_->bWrite);
      break;
    case WindowOpKind::EepromRead:
      if (!form2_->isVisible()) return;
      form2_->udAdrStart->setPosition(op.a);
      form2_->udAdrEnd->setPosition(op.a + op.b);
      click(form2_->bRead);
      break;
    case WindowOpKind::EepromImage:
      if (!form2_->isVisible()) return;
      click(form2_->bReadAll);
      break;
    case WindowOpKind::PortSearch: click(f.bbSearchCom); break;
  }
}

std::string WindowRig::step(const WindowOp& op) {
  lines_.clear();
  dialogs_->forget();
  interjectProblem_.clear();
  dialogs_->answer = op.confirm;
  dialogs_->file.reset();
  if (op.interject >= 0) {
    const int which = op.interject;
    dialogs_->whileRunning = [this, which] { interject(which); };
  } else {
    dialogs_->whileRunning = nullptr;
  }
  close_ = {};
  dialogs_->whileBoxShown = nullptr;
  if (threaded_ && op.close == CloseMoment::AtBox) dialogs_->whileBoxShown = [this] { closeNow("box"); };
  if (threaded_ && op.close == CloseMoment::AtWrite) counting_->holdAtWrite(op.closeAtWrite);
  const std::array<std::uint8_t, 28> editorsBefore = editorBlock();
  const bool firmwareValidBefore = world_->device(0)->state().firmwareValid;
  const bool inBootloaderBefore = world_->device(0)->mode() == sim::NavkDevice::Mode::Bootloader;
  const std::uint64_t startMs = virtualMs();
  const auto wallStart = std::chrono::steady_clock::now();

  applyFault(op.fault);
  perform(op);
  // Threaded, the window's thread handles its events (the questions, the
  // console lines, a close) until the operation has ended.
  if (threaded_ && !waitForTheWorker()) {
    return "hang: an operation still runs after " + std::to_string(kMaxWallSecondsPerAction) + " s of wall time";
  }
  clearFault();
  dialogs_->whileRunning = nullptr;
  dialogs_->whileBoxShown = nullptr;
  // Between two actions of an operator the window's event loop runs: what
  // the action posted (a scroll area's queued range updates, deferred
  // deletes) is handled there, and would otherwise pile up for ever.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  const std::uint64_t tookMs = virtualMs() - startMs;
  const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  if (static_cast<std::int64_t>(tookMs) > kMaxVirtualMsPerAction || wallSeconds > kMaxWallSecondsPerAction) {
    return "hang: the action took " + std::to_string(tookMs) + " ms on the clock and " + std::to_string(wallSeconds) +
           " s of wall time";
  }
  if (form_->runner().busy()) return "hang: an operation still runs after its action";
  if (!interjectProblem_.empty()) return interjectProblem_;
  if (op.kind == WindowOpKind::Update && firmwareValidBefore && !world_->device(0)->state().firmwareValid &&
      !lineSeen(kLeftInBootloader) && !lineSeen(kStillInUpdateMode)) {
    return "unnamed-bootloader: the update left the unit without a valid program and the window did not say so";
  }
  // A unit that already waited in its bootloader (told by the update that
  // left it there) and that this update never reached (no adapter, the
  // update-mode request failed) is where it was: nothing new to tell.
  const bool updateReachedTheUnit = !inBootloaderBefore || lineSeen(kUpdateModeOn);
  if (op.kind == WindowOpKind::Update && lineSeen(kUpdateStarting) && !lineSeen(kFlashed) && updateReachedTheUnit &&
      world_->device(0)->mode() == sim::NavkDevice::Mode::Bootloader && !lineSeen(kLeftInBootloader) &&
      !lineSeen(kStillInUpdateMode)) {
    return "unnamed-bootloader: the update failed, the unit waits in its bootloader and the window did not say so";
  }
  std::string violation = check(op, editorsBefore);
  if (std::getenv("NAVK_SOAK_DEBUG")) {
    const auto shown = editorBlock();
    std::fprintf(stderr, "%s: edited %d, editor16 %d block16 %d send %d lines %s\n", describe(op).c_str(), edited_, shown[16],
                 form_->session().block[16], form_->bbSend->isEnabled(), lines_.join(" | ").toStdString().c_str());
  }
  if (violation.empty() && threaded_) {
    if (op.close == CloseMoment::Idle) {
      closeNow("idle");
      if (!waitForTheWorker()) return "hang: the window's close did not end";
    }
    violation = checkClose();
    if (violation.empty() && !form_->isVisible()) {
      // The operator starts the program again on the same unit.
      QObject::disconnect(hideWatch_);
      form2_.reset();
      form_.reset();
      send_ = SendState::Forbidden;
      edited_ = true;
      buildWindow();
    }
  }
  if (!violation.empty()) violation += " (console: " + lines_.join(" | ").toStdString() + ")";
  return violation;
}

std::string WindowRig::check(const WindowOp& op, const std::array<std::uint8_t, 28>& editorsBefore) {
  const sim::NavkDevice& unit = *world_->device(0);
  const auto& memory = unit.state().memory;
  const ParameterBlock& block = form_->session().block;
  const auto hex = [](int v) { return std::to_string(v); };

  // Claims of success must be true of the unit.
  for (const QString& l : lines_) {
    if (l.startsWith(kConnected)) {
      const int claimed = l.mid(kConnected.size()).toInt();
      if (claimed != unit.hardwareId()) {
        return "false-claim: connected with ID " + hex(claimed) + ", the unit has " + hex(unit.hardwareId());
      }
    }
  }
  if (lineSeen(kReadDone)) {
    for (int a = 0; a < 28; ++a) {
      if (block[static_cast<std::size_t>(a)] != memory[static_cast<std::size_t>(a)]) {
        return "false-claim: read says done, block byte " + hex(a) + " is " + hex(block[static_cast<std::size_t>(a)]) +
               ", the unit holds " + hex(memory[static_cast<std::size_t>(a)]);
      }
    }
    const std::array<std::uint8_t, 28> shown = editorBlock();
    for (int a = kFirstFileAddress; a < 28; ++a) {
      if (shown[static_cast<std::size_t>(a)] != memory[static_cast<std::size_t>(a)]) {
        return "editors: after a read the editor of byte " + hex(a) + " holds " + hex(shown[static_cast<std::size_t>(a)]) +
               ", the unit " + hex(memory[static_cast<std::size_t>(a)]);
      }
    }
    if (!form_->bbSend->isEnabled()) return "send-button: Send stays disabled after a valid read";
  }
  if (lineSeen(kSent)) {
    for (int a = kFirstFileAddress; a < 28; ++a) {
      if (memory[static_cast<std::size_t>(a)] != editorsBefore[static_cast<std::size_t>(a)]) {
        return "false-claim: send says done, byte " + hex(a) + " sent " + hex(editorsBefore[static_cast<std::size_t>(a)]) +
               ", the unit holds " + hex(memory[static_cast<std::size_t>(a)]);
      }
    }
    if (lineSeen(kSendDiffers) || lineSeen(kSendNoReadBack)) return "both: send says done and failed";
  }
  if (lineSeen(kIdDone)) {
    const int wanted = QString(kIdTexts[op.a]).toInt();
    if (unit.hardwareId() != wanted) {
      return "false-claim: ID says written " + hex(wanted) + ", the unit has " + hex(unit.hardwareId());
    }
    if (lineSeen(kIdFailed)) return "both: ID says written and failed";
  }
  if (lineSeen(kTkDone)) {
    if (memory[addr::kTempKompFaktor] != kCatalogueTk300) {
      return "false-claim: TK says written, the unit holds " + hex(memory[addr::kTempKompFaktor]);
    }
    if (lineSeen(kTkFailed)) return "both: TK says written and failed";
    edited_ = true;  // the TK editor shows the catalogue's value now
  }
  if (lineSeen(kFlashed)) {
    const int wanted = kImageVersions[op.a];
    if (!unit.state().firmwareValid || unit.firmwareVersion() != wanted) {
      return "false-claim: update says done with V" + hex(wanted) + ", the unit has V" + hex(unit.firmwareVersion()) +
             (unit.state().firmwareValid ? "" : " and no valid program");
    }
    if (lineSeen(kFlashFailed)) return "both: update says done and failed";
  }
  if (lineSeen(kDisconnected) && unit.state().firmwareValid && unit.mode() != sim::NavkDevice::Mode::Operating) {
    return "false-claim: disconnect says operating mode, the unit is in mode " +
           hex(static_cast<int>(unit.mode()));
  }
  // Every "Adr:" line of the EEPROM window tells a byte of the unit (254 is
  // the read register, changed by the reading itself).
  if (op.kind == WindowOpKind::EepromRead || op.kind == WindowOpKind::EepromImage) {
    for (const QString& l : lines_) {
      if (!l.startsWith("Adr:")) continue;
      const int a = l.mid(4, l.indexOf(' ') - 4).toInt();
      const int v = l.mid(l.indexOf('(') + 1).chopped(1).toInt();
      if (a != 254 && a >= 0 && a < 256 && v != memory[static_cast<std::size_t>(a)]) {
        return "false-claim: EEPROM window shows byte " + hex(a) + " as " + hex(v) + ", the unit holds " +
               hex(memory[static_cast<std::size_t>(a)]);
      }
    }
  }

  // A started operation says how it ended.
  const bool started = !lines_.isEmpty();
  if (op.kind == WindowOpKind::Send && started && !lineSeen(kSent) && !lineSeen(kSendDiffers) &&
      !lineSeen(kSendNoReadBack) && !lineStarts("Übertragung der Einstellungen abgebrochen")) {
    return "unnamed-failure: send ended with neither success nor a failure line: " + lines_.join(" | ").toStdString();
  }
  if (op.kind == WindowOpKind::Read && started && !lineSeen(kReadDone) && !lineSeen(kNoAnswer)) {
    return "unnamed-failure: read ended with neither success nor a failure line: " + lines_.join(" | ").toStdString();
  }
  if (op.kind == WindowOpKind::Update && lineSeen(kUpdateStarting) && !lineSeen(kFlashed) && !lineSeen(kFlashFailed) &&
      !lineSeen(kStillInUpdateMode) && !lineStarts("Fehler") &&
      !lineStarts("-> AUFRUF Updatemodus FEHLGESCHLAGEN") && !lineStarts("ABBRUCH des Updatevorganges")) {
    return "unnamed-failure: update ended with neither success nor a failure line: " + lines_.join(" | ").toStdString();
  }

  // What Send may do: only after a valid read of the current connection.
  switch (op.kind) {
    case WindowOpKind::Connect:
      if (lineStarts(kConnected)) {
        send_ = lineSeen(kNoAnswer) ? SendState::Unknown : SendState::Allowed;
        if (send_ == SendState::Allowed) edited_ = false;  // the connect's read showed the unit's block
      } else if (started) {
        send_ = SendState::Forbidden;
      }
      break;
    case WindowOpKind::PortSearch:
      if (started) send_ = SendState::Forbidden;
      break;
    case WindowOpKind::Disconnect:
      if (lineSeen(kDisconnected)) send_ = SendState::Forbidden;
      break;
    case WindowOpKind::Update:
      if (lineSeen(kFlashed)) {
        send_ = SendState::Forbidden;
      } else if (lineSeen(kUpdateStarting) && send_ == SendState::Allowed) {
        send_ = SendState::Unknown;
      }
      break;
    case WindowOpKind::Read:
      if (lineSeen(kReadDone)) {
        send_ = SendState::Allowed;
        edited_ = false;
      }
      break;
    case WindowOpKind::Send:
      if (lineSeen(kSent)) edited_ = false;
      break;
    case WindowOpKind::Recalibrate:
      // Its read-all is a shown read and may enable Send; it logs nothing.
      send_ = SendState::Unknown;
      break;
    default: break;
  }
  if (send_ == SendState::Forbidden && form_->bbSend->isEnabled()) {
    return "send-button: Send is enabled without a valid read of the current connection";
  }

  // The editors show the last valid read unless the operator changed them.
  const std::array<std::uint8_t, 28> shown = editorBlock();
  bool same = true;
  for (int a = kFirstFileAddress; a < 28; ++a) same = same && shown[static_cast<std::size_t>(a)] == block[static_cast<std::size_t>(a)];
  if (same) {
    edited_ = false;
  } else if (!edited_) {
    for (int a = kFirstFileAddress; a < 28; ++a) {
      if (shown[static_cast<std::size_t>(a)] != block[static_cast<std::size_t>(a)]) {
        return "editors: byte " + hex(a) + " shows " + hex(shown[static_cast<std::size_t>(a)]) +
               " though nobody edited it, the last read gave " + hex(block[static_cast<std::size_t>(a)]);
      }
    }
  }
  return {};
}

}  // namespace navk::soak
