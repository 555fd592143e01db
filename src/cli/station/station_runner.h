#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/backend.h"
#include "cli/command_line.h"
#include "cli/exit_codes.h"

namespace navk::cli {

class StationLog;

// A station run (--port all, or --port ID,ID,...): the command list runs on
// every selected adapter at once, each unit in a thread of its own with its
// own session, clock, driver, trace and runner, so that one unit's failure,
// unplugging or slowness never holds up another. Each unit's lines are
// prefixed with its port ID; JSON objects carry it instead. At the end comes
// a summary table, one row per unit in port order (by port ID), and each unit
// gets its line in the station log `log` (nullptr: none). The exit code is
// runStatus's.
ExitCode runStation(const Invocation& invocation, app::Backend& backend, StationLog* log, std::FILE* out,
                    std::FILE* err);

// The name of a file a unit writes (its trace, a save, a --bin): the port ID
// joined to the name before its extension, "wire.trace" -> "wire-2050790881.trace".
std::string unitFileName(const std::string& path, std::uint32_t portId);

}  // namespace navk::cli
