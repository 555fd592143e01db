#include "cli/exit_codes.h"

namespace navk::cli {

const char* outcomeName(ExitCode code) {
  switch (code) {
    case ExitCode::Ok: return "ok";
    case ExitCode::Failure: return "failed";
    case ExitCode::Usage: return "usage";
    case ExitCode::NoAdapter: return "no-adapter";
    case ExitCode::NoAnswer: return "no-answer";
    case ExitCode::VerificationFailed: return "verification-failed";
    case ExitCode::InvalidFile: return "invalid-file";
    case ExitCode::NeedsYes: return "needs-yes";
    case ExitCode::NotInCatalogue: return "not-in-catalogue";
    case ExitCode::ReplayDiverged: return "replay-diverged";
    case ExitCode::Interrupted: return "interrupted";
  }
  return "failed";
}

}  // namespace navk::cli
