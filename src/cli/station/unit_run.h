#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <optional>

#include "app/backend.h"
#include "cli/command_line.h"
#include "cli/exit_codes.h"
#include "cli/station/unit_record.h"
#include "link/adapter_access.h"

namespace navk::cli {

class StationLog;

struct UnitRun {
  ExitCode code = ExitCode::Ok;
  UnitRecord record;
};

// Runs the command list on one unit, as one session over `link`, and keeps
// its record; the run's time is taken on the unit's clock. `reportPort`: the
// port ID the JSON objects carry (a unit of a station run).
UnitRun runUnit(const Invocation& invocation, AdapterAccess& link, std::FILE* out, std::FILE* err,
                std::optional<std::uint32_t> reportPort);

// Appends the run's line to the log, if there is one. Returns the run's exit
// code, or InvalidFile when the line could not be written to a log of a run
// that succeeded otherwise (the reason goes to `err`).
ExitCode logRun(StationLog* log, const UnitRun& run, std::FILE* err);

// Opens the station log when --log names one (`log` stays empty otherwise);
// false, with the reason on `err`, when it cannot be written.
bool openStationLog(const std::string& path, std::unique_ptr<StationLog>& log, std::FILE* err);

// A run on one adapter (no --port all, no list): what navkctl always did,
// and its line in the station log with --log.
ExitCode runSingle(const Invocation& invocation, app::Backend& backend, std::FILE* out, std::FILE* err);

}  // namespace navk::cli
