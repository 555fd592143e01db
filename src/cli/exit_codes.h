#pragma once

namespace navk::cli {

// The exit status of navkctl: 0, the code of the first command that failed,
// or Interrupted. Scripts test these numbers; they never change meaning.
enum class ExitCode : int {
  Ok = 0,
  Failure = 1,             // anything not listed below (an internal error)
  Usage = 2,               // bad command line, or an option value the tool refuses
  NoAdapter = 3,           // no adapter listed, or the chosen one cannot be opened
  NoAnswer = 4,            // the device did not answer, or answered wrongly
  VerificationFailed = 5,  // the device answered, but does not hold what was written
  InvalidFile = 6,         // an input file is missing, unreadable or invalid; an output file cannot be written
  NeedsYes = 7,            // a risky command without --yes; nothing was sent
  NotInCatalogue = 8,      // the hardware ID is not in the ID catalogue
  ReplayDiverged = 9,      // --simulate=replay=FILE: the program did not do what the trace recorded
  Interrupted = 130,       // a signal stopped the run (128 + SIGINT, as shells report Ctrl-C)
};

// The word a JSON report gives for a code: "ok", "no-answer", ...
const char* outcomeName(ExitCode code);

inline int exitStatus(ExitCode code) { return static_cast<int>(code); }

}  // namespace navk::cli
