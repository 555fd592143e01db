#pragma once

namespace navk::cli {

// Ctrl-C while a watch runs: the first one asks every running watch to end
// after the read or the wait slice under way, so that the run ends cleanly
// and closes its adapter; a second one stops the program at once, as Ctrl-C
// does outside a watch. Where the program was started with Ctrl-C ignored (in
// the background), it stays ignored. Watches in several threads share it.
class WatchInterrupt {
 public:
  WatchInterrupt();
  ~WatchInterrupt();
  WatchInterrupt(const WatchInterrupt&) = delete;
  WatchInterrupt& operator=(const WatchInterrupt&) = delete;

  bool requested() const;
};

}  // namespace navk::cli
