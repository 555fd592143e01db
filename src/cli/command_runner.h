#pragma once

#include <cstdio>

#include "cli/cli_console.h"
#include "cli/cli_dialogs.h"
#include "cli/cli_view.h"
#include "cli/command_context.h"
#include "cli/command_line.h"
#include "cli/interruption.h"
#include "device/device_operations.h"
#include "device/session.h"
#include "link/adapter_access.h"

namespace navk::cli {

// navkctl serves production stations of any size: its port search lists
// every usable adapter, and it opens an adapter wherever that stands in the
// listing. The window keeps its own lists.
constexpr ListingReach kNavkctlReach = ListingReach::EveryAdapter;

// Runs the commands of one invocation in order over one adapter and one
// session, and stops at the first that fails. Console lines go to `out`, or
// to `err` while `out` carries one JSON object per command; the tool's own
// failure lines go to `err`. In a station run each unit has its own runner,
// whose JSON objects carry the unit's port ID (`reportPort`).
//
// After a signal no further command starts. A command that writes to the
// device runs to its end after the first signal and stops at its next safe
// point after the second; a read stops at the first, where it can.
class CommandRunner {
 public:
  CommandRunner(const Invocation& invocation, AdapterAccess& link, std::FILE* out, std::FILE* err,
                std::optional<std::uint32_t> reportPort = std::nullopt);
  ~CommandRunner();

  // The exit code of the first failed command, Interrupted when a signal
  // stopped the run, or Ok.
  ExitCode run();

  // Whether a signal reached the run before it ended (a Ctrl-C that ended a
  // watch aside), even when a command failed on its own.
  bool signalled() const { return signalled_; }
  // A command that writes to the device stopped half-way by a second signal:
  // its name and what the unit holds now; empty when none was.
  const std::string& halfWritten() const { return halfWritten_; }

  // What the run left on the view: identities, hardware ID, catalogue line.
  const CliView& view() const { return view_; }
  // The adapter the run chose, if any command needed one.
  std::optional<std::uint32_t> chosenPort() const;

 private:
  ExitCode runCommands();
  Outcome dispatch(const Command& c, Report& report);
  // A signal came before `c` could start: it is reported as not run.
  ExitCode notRun(const Command& c);
  // The first listed adapter, chosen quietly as the window does at start-up.
  Outcome chooseFirstAdapter();
  // Prints the command's report: its lines, or its JSON object; and the
  // failure line on `err`.
  void printReport(const Command& c, const Report& report);
  // The unit's port ID, after the three common keys of a station run's object.
  void tagWithPort(Report& report) const;

  const Invocation& invocation_;
  AdapterAccess& link_;
  std::FILE* out_;
  std::FILE* err_;
  std::optional<std::uint32_t> reportPort_;
  CliConsole console_;
  CliDialogs dialogs_;
  RunInterruption interruption_;
  bool signalled_ = false;
  std::string halfWritten_;
  Session session_;
  CliView view_;
  DeviceOperations ops_;
  CommandContext ctx_;
};

}  // namespace navk::cli
