#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/backend.h"
#include "cli/command_line.h"
#include "cli/exit_codes.h"
#include "cli/station/unit_record.h"
#include "link/adapter_access.h"

namespace navk::cli {

class StationLog;

struct UnitRun {
  ExitCode code = ExitCode::Ok;  // the unit's result: its first failure, Interrupted, or Ok
  UnitRecord record;
  bool signalled = false;   // a signal reached the run before it ended
  std::string halfWritten;  // the command a second signal cut, and what the unit holds now
  bool logged = true;       // its line is in the log, or there is no log
};

// The record of a run that has only just started: its time, its port (when
// known) and its commands. What a unit that cannot run at all is logged as.
UnitRecord startedRecord(const Invocation& invocation, std::optional<std::uint32_t> port);

// Runs the command list on one unit, as one session over `link`, and keeps
// its record; the run's time is taken on the unit's clock. `reportPort`: the
// port ID the JSON objects carry (a unit of a station run).
UnitRun runUnit(const Invocation& invocation, AdapterAccess& link, std::FILE* out, std::FILE* err,
                std::optional<std::uint32_t> reportPort);

// Appends the run's line to the log, if there is one. When it cannot, the
// reason goes to `err` and the run is marked as not logged; its result stays
// the device's.
void logRun(StationLog* log, UnitRun& run, std::FILE* err);

// Opens the station log when --log names one (`log` stays empty otherwise);
// false, with the reason on `err`, when it cannot be written.
bool openStationLog(const std::string& path, std::unique_ptr<StationLog>& log, std::FILE* err);

// A run on one adapter (no --port all, no list): what navkctl always did,
// and its line in the station log `log` (nullptr: none). A run a signal
// reached ends with the summary a station prints, one row.
ExitCode runSingle(const Invocation& invocation, app::Backend& backend, StationLog* log, std::FILE* out,
                   std::FILE* err);

}  // namespace navk::cli
