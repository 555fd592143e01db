#include "cli/watch_interrupt.h"

#include <atomic>
#include <csignal>
#include <mutex>

namespace navk::cli {

namespace {

// Lock-free, so the signal handler may set it and any thread read it.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

std::mutex installMutex;
int activeWatches = 0;
bool installed = false;
struct sigaction before {};

extern "C" void onInterrupt(int) { stopRequested.store(true); }

}  // namespace

WatchInterrupt::WatchInterrupt() {
  const std::lock_guard lock(installMutex);
  if (activeWatches++ > 0) return;
  stopRequested.store(false);
  sigaction(SIGINT, nullptr, &before);
  if (before.sa_handler == SIG_IGN) return;
  struct sigaction handler {};
  handler.sa_handler = onInterrupt;
  sigemptyset(&handler.sa_mask);
  handler.sa_flags = SA_RESETHAND;  // the second Ctrl-C finds the default again
  installed = sigaction(SIGINT, &handler, nullptr) == 0;
}

WatchInterrupt::~WatchInterrupt() {
  const std::lock_guard lock(installMutex);
  if (--activeWatches > 0 || !installed) return;
  sigaction(SIGINT, &before, nullptr);
  installed = false;
}

bool WatchInterrupt::requested() const { return stopRequested.load(); }

}  // namespace navk::cli
