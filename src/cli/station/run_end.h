#pragma once

#include <cstdio>
#include <vector>

#include "cli/exit_codes.h"
#include "cli/station/unit_run.h"

namespace navk::cli {

// How a run over one or more units ends: its summary, the units a signal
// left half-written, and its exit status.

// One row per unit, in the order given (port order in a station): port,
// hardware ID, firmware, result, exit status, duration. The hardware ID and
// firmware are what the run showed last, "-" when it learned none or they
// are in doubt.
void printSummary(const std::vector<UnitRun>& units, std::FILE* stream);

// A line on `err` for every unit whose write to the device a second signal
// cut, saying what it holds now and what to do.
void nameHalfWritten(const std::vector<UnitRun>& units, std::FILE* err);

// The exit status, in this order: Interrupted when a signal reached any
// unit's run, since then the runs did not all do what was asked; else the
// result of the first unit in the order given that failed, whatever failed
// in time first; else InvalidFile when a unit's line could not be written to
// the log, so that a lost line never hides behind a device's verdict and is
// never lost either; else Ok.
ExitCode runStatus(const std::vector<UnitRun>& units);

}  // namespace navk::cli
