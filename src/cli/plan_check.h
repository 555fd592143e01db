#pragma once

#include <cstddef>
#include <optional>

#include "cli/command_context.h"
#include "common/console.h"

namespace navk::cli {

struct PlanProblem {
  std::size_t index;  // the command that cannot run
  Outcome outcome;
};

// Checks the whole command list before anything goes out, so that a unit is
// never left half-configured by a run that could not have finished: every
// command that writes to the device needs --yes; a settings file to send
// must be readable (unless an earlier save writes it), a firmware file to
// flash must load and hold program data (the loader reports on the console
// as it does in the update), and an ID to program must be in its catalogue.
std::optional<PlanProblem> checkPlan(const Invocation& invocation, Console& console);

}  // namespace navk::cli
