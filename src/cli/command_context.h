#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "cli/cli_console.h"
#include "cli/cli_dialogs.h"
#include "cli/cli_view.h"
#include "cli/command_line.h"
#include "cli/exit_codes.h"
#include "cli/interruption.h"
#include "cli/json_report.h"
#include "device/device_operations.h"
#include "device/session.h"
#include "link/adapter_access.h"
#include "platform/input_file.h"

namespace navk::cli {

// Everything a command works with: the one adapter, session, set of device
// operations and view of the run.
struct CommandContext {
  const GlobalOptions& options;
  AdapterAccess& link;
  Session& session;
  DeviceOperations& ops;
  CliView& view;
  CliConsole& console;
  CliDialogs& dialogs;
  // The signals as this run sees them.
  RunInterruption& interruption;
  // comPort names the adapter to use: given by --port, or taken from a
  // port list.
  bool portChosen = false;
  // Where a command prints values as they come, rather than in its report at
  // the end (watch): stdout.
  std::FILE* out = nullptr;
  // In a station run, the unit's port ID, which every JSON object carries.
  std::optional<std::uint32_t> reportPort;
};

// How a command ended; the reason is the tool's own line for a failure.
struct Outcome {
  ExitCode code = ExitCode::Ok;
  std::string reason;
};

inline Outcome succeeded() { return {}; }
inline Outcome failed(ExitCode code, std::string reason) { return {code, std::move(reason)}; }

// A device operation stopped at a safe point after a second signal: `what`
// says what the unit holds now and what to do about it.
Outcome interruptedDuring(const CommandContext& ctx, const std::string& what);

// A device operation did not get its answer: either the adapter could not be
// opened, or the device did not answer (rightly).
Outcome deviceFailure(const CommandContext& ctx, const std::string& what);

// What came back, in words: "no answer", "short answer, 3 of 70 bytes",
// "wrong checksum", "the adapter failed".
std::string answerText(const AnswerOutcome& answer);

// The whole connect sequence, with the catalogue look-up when a catalogue is
// named; fails unless the identity, the quiet read-all and the version query
// all got valid answers.
Outcome connectAndCheck(CommandContext& ctx, const std::string& catalogue, Report& report);

// The command groups. Each runs the same core operation as the window's
// control, fills the report with what it learned and tells how it ended.
Outcome runPorts(CommandContext& ctx, const Command& c, Report& report);
Outcome runConnect(CommandContext& ctx, const Command& c, Report& report);
Outcome runDisconnect(CommandContext& ctx, const Command& c, Report& report);
Outcome runRead(CommandContext& ctx, const Command& c, Report& report);
Outcome runVersion(CommandContext& ctx, const Command& c, Report& report);
Outcome runInfo(CommandContext& ctx, const Command& c, Report& report);
Outcome runRecalibrate(CommandContext& ctx, const Command& c, Report& report);

Outcome runSend(CommandContext& ctx, const Command& c, Report& report);
Outcome runSave(CommandContext& ctx, const Command& c, Report& report);

Outcome runEepromRead(CommandContext& ctx, const Command& c, Report& report);
Outcome runEepromWrite(CommandContext& ctx, const Command& c, Report& report);
Outcome runEepromDump(CommandContext& ctx, const Command& c, Report& report);

Outcome runId(CommandContext& ctx, const Command& c, Report& report);
Outcome runLookup(CommandContext& ctx, const Command& c, Report& report);

Outcome runFlash(CommandContext& ctx, const Command& c, Report& report);
Outcome runHex(CommandContext& ctx, const Command& c, Report& report);

Outcome runWatch(CommandContext& ctx, const Command& c, Report& report);

}  // namespace navk::cli
