#pragma once

// The window soak's rig: the main window and the EEPROM window on the
// simulated world, built as the window tests build them (virtual clock,
// virtual polling timer, scripted dialogs, the inline runner), the operations
// an operator performs on it, and the oracle that compares after each one
// what the window claimed and shows with what the simulated unit holds.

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
struct WindowOp {
  WindowOpKind kind = WindowOpKind::Read;
  Fault fault;
  int a = 0;            // which editor / file / image / ID / command / address
  int b = 0;            // how far / which value
  bool confirm = true;  // the answer to the operation's question
  int interject = -1;   // a click made while the operation runs (at its first question), -1: none
};

WindowOp drawWindowOp(Rng& rng);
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

class WindowRig {
 public:
  WindowRig();
  ~WindowRig();

  // Runs one action under its fault and asks the oracle. Returns the
  // violation, empty when none.
  std::string step(const WindowOp& op);

  std::uint64_t virtualMs() const;

 private:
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

  // What the oracle knows from earlier actions.
  enum class SendState { Forbidden, Allowed, Unknown };
  SendState send_ = SendState::Forbidden;
  // The operator changed the editors since they last showed a read (or no
  // read was shown yet).
  bool edited_ = true;
  bool unplugged_ = false;
};

}  // namespace navk::soak
