#pragma once

#include <cstdio>
#include <string>
#include <thread>

#include "common/stop_check.h"

namespace navk::cli {

// SIGINT, SIGTERM and SIGHUP while navkctl runs. A unit cut in the middle of
// a flash keeps no valid program, and a run ended by a signal would print no
// summary and write no log line; so no signal ends the process. The handler
// only counts, in lock-free atomics, and wakes a thread through a pipe; that
// thread tells the operator on `err` what the signal does. The runs read the
// counts at their own safe points (RunInterruption). A signal that was
// ignored when navkctl started (a background start, nohup) stays ignored.
// SIGPIPE is ignored meanwhile: a reader of its output that went away (a
// `| tee` ended by the same Ctrl-C) must not end a flash either.
// One per process, for the whole run; the handlers it replaced come back when
// it goes.
class SignalCatcher {
 public:
  explicit SignalCatcher(std::FILE* err);
  ~SignalCatcher();
  SignalCatcher(const SignalCatcher&) = delete;
  SignalCatcher& operator=(const SignalCatcher&) = delete;

 private:
  void tellOperator();

  std::FILE* err_;
  std::thread teller_;
};

// The signals counted since the catcher was installed.
struct SignalTally {
  unsigned interrupts = 0;  // SIGINT (Ctrl-C)
  unsigned others = 0;      // SIGTERM, SIGHUP
  int last = 0;             // the number of the last one

  unsigned total() const { return interrupts + others; }
};
SignalTally signalTally();

// "SIGINT", "SIGTERM", "SIGHUP".
std::string signalName(int signal);

// How far a run has been asked to stop.
enum class StopLevel {
  None,
  AfterOperation,  // one signal: the device operation under way runs to its end; no command after it
  AtSafePoint,     // a second: stop at the next point where nothing is half-sent
};

// One run's (in a station, one unit's) view of the signals. Any signal ends a
// watch after its read; a Ctrl-C that ended a watch is the watch's own end,
// like lifting the window's polling button, and the commands after it still
// run. Each unit keeps its own account, since units watch on their own.
class RunInterruption {
 public:
  StopLevel level() const;
  // The check a device operation asks at its safe points: true from `level`
  // on.
  StopCheck stopFrom(StopLevel level) const;
  // The last signal's name, for the lines that say why a run stopped.
  std::string lastSignalName() const;

  // Held while a watch runs: whether a signal has come since it started.
  // When it goes, a Ctrl-C that ended the watch is taken as the watch's, as
  // long as no other signal came with it.
  class Watch {
   public:
    explicit Watch(RunInterruption& run);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    bool ended() const;

   private:
    RunInterruption& run_;
    SignalTally start_;
  };

 private:
  unsigned excused_ = 0;  // Ctrl-Cs that ended a watch
};

}  // namespace navk::cli
