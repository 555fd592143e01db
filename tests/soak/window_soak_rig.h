#pragma once

// The window soak's rig: the main window and the EEPROM window on the
// simulated world, built as the window tests build them (virtual clock,
// virtual polling timer, scripted dialogs, the inline runner), the operations
// an operator performs on it, and the oracle that compares after each one
// what the window claimed and shows with what the simulated unit holds.
// Threaded, the operations run on the program's worker thread while the
// window's thread handles its events until each has ended, and the operator
// also closes the window at random moments; each close is checked, and a
// fresh window on the same unit goes on.

#include <QMetaObject>
#include <QStringList>
#include <QTemporaryDir>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/adapter_access.h"
#include "platform/clock.h"
#include "settings/qt_preference_store.h"
#include "sim/sim_world.h"
#include "soak_core.h"
#include "support/scripted_dialogs.h"
#include "ui/form1.h"
#include "ui/form2.h"

namespace navk::soak {

enum class WindowOpKind {
  Connect,
  Disconnect,
  Read,
  Send,
  Edit,
  SaveIni,
  LoadIni,
  Update,
  SendId,
  PollToggle,
  PollTick,
  Version,
  Info,
  Recalibrate,
  Command,
  EepromPoke,
  EepromRead,
  EepromImage,
  PortSearch,
};

// One operator action with everything it draws decided beforehand, so that a
// shrunk sequence runs every kept action exactly as before.
// When the operator closes the window during an action (threaded rig only).
enum class CloseMoment {
  None,
  Idle,     // after the action, with whatever runs then (the polling, its timer)
  AtBox,    // at the action's first question, message or file dialog
  AtWrite,  // while the worker is held after its n-th write
};

struct WindowOp {
  WindowOpKind kind = WindowOpKind::Read;
  Fault fault;
  int a = 0;            // which editor / file / image / ID / command / address
  int b = 0;            // how far / which value
  bool confirm = true;  // the answer to the operation's question
  int interject = -1;   // a click made while the operation runs (at its first question), -1: none
  CloseMoment close = CloseMoment::None;
  int closeAtWrite = 0;  // AtWrite: the write that holds the worker
};

WindowOp drawWindowOp(Rng& rng);
// The same actions, and now and then a close of the window.
WindowOp drawThreadedWindowOp(Rng& rng);
std::string describe(const WindowOp& op);
// The peak resident set of this process so far (VmHWM), in KiB.
std::uint64_t peakResidentKb();
// What the program's live allocations hold now, in KiB: unlike the resident
// set, it leaves out what a sanitizer keeps for itself (freed blocks in
// quarantine, the allocation stacks it records).
std::uint64_t liveHeapKb();

// A driver in front of the simulated one that counts the bytes written, so
// that a click made while an operation runs can be seen to send nothing.
class CountingDriver;

class InterjectingDialogs;

// How the threaded rig's closes went, for the report.
struct CloseCounts {
  int attempted = 0;
  int closed = 0;        // and a fresh window took over
  int refused = 0;       // a write ran: the window said why and stayed
  int deferred = 0;      // a read or query ran: closed when it had ended
  int pollingOn = 0;     // the polling button was down
  int atBox = 0;         // made while a box waited for the operator
  int duringWrite = 0;   // made while the worker was held in a write
};

class WindowRig {
 public:
  // `threaded`: the program's threaded operation runner instead of the
  // inline one, and the closes of CloseMoment.
  explicit WindowRig(bool threaded = false);
  ~WindowRig();

  // Runs one action under its fault and asks the oracle. Returns the
  // violation, empty when none.
  std::string step(const WindowOp& op);

  std::uint64_t virtualMs() const;
  const CloseCounts& closes() const { return closes_; }

 private:
  // What the operator saw when closing, and what the window did.
  struct CloseAttempt {
    bool made = false;
    const char* moment = "";
    std::optional<ui::OperationKind> running;
    bool pollingOn = false;
    bool returned = false;  // what close() said
    std::size_t infosBefore = 0;
    std::size_t errorsBefore = 0;
    // When the window went (seen by the close watch).
    bool hidden = false;
    bool busyAtHide = false;
    bool linkOpenAtHide = false;
    std::uint64_t bytesAtHide = 0;
  };

  void buildWindow();
  // Runs the window's events until no operation runs, closing the window
  // when the worker holds at the write the action chose. False after the
  // wall-time bound.
  bool waitForTheWorker();
  void closeNow(const char* moment);
  std::string checkClose();
  void applyFault(const Fault& fault);
  void clearFault();
  void perform(const WindowOp& op);
  void interject(int which);
  std::string check(const WindowOp& op, const std::array<std::uint8_t, 28>& editorsBefore);
  std::array<std::uint8_t, 28> editorBlock();
  bool lineSeen(const QString& line) const;
  bool lineStarts(const QString& prefix) const;

  QTemporaryDir dir_;
  VirtualClock clock_;
  std::unique_ptr<sim::SimWorld> world_;
  std::unique_ptr<CountingDriver> counting_;
  std::unique_ptr<AdapterAccess> link_;
  std::unique_ptr<InterjectingDialogs> dialogs_;
  std::unique_ptr<QtPreferenceStore> prefs_;
  std::unique_ptr<ui::TForm1> form_;
  std::unique_ptr<ui::TForm2> form2_;
  ui::VirtualPollTimer* timer_ = nullptr;

  QStringList lines_;  // what the console got during the current action
  std::string interjectProblem_;

  bool threaded_ = false;
  QMetaObject::Connection hideWatch_;
  CloseAttempt close_;
  CloseCounts closes_;

  // What the oracle knows from earlier actions.
  enum class SendState { Forbidden, Allowed, Unknown };
  SendState send_ = SendState::Forbidden;
  // The operator changed the editors since they last showed a read (or no
  // read was shown yet).
  bool edited_ = true;
  bool unplugged_ = false;
};

}  // namespace navk::soak
