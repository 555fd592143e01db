#include "cli/interruption.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace navk::cli {

namespace {

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

// Lock-free, so that the handler may change them and any thread read them.
std::atomic<unsigned> interrupts{0};
std::atomic<unsigned> others{0};
std::atomic<int> lastSignal{0};
std::atomic<int> runningWatches{0};
static_assert(std::atomic<unsigned>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// The pipe through which the handler wakes the teller: each byte is a
// signal's number, 0 tells the teller to end. The write end stays open until
// the process ends, since a handler that began just before the catcher went
// may still write to it.
int wakeRead = -1;
int wakeWrite = -1;
constexpr unsigned char kEndTeller = 0;

std::array<struct sigaction, kSignals.size()> replaced{};
std::array<bool, kSignals.size()> installed{};
struct sigaction pipeBefore {};
bool pipeIgnored = false;

extern "C" void onSignal(int signal) {
  const int savedErrno = errno;
  lastSignal.store(signal);
  (signal == SIGINT ? interrupts : others).fetch_add(1);
  const auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(wakeWrite, &byte, 1);
  errno = savedErrno;
}

}  // namespace

SignalCatcher::SignalCatcher(std::FILE* err) : err_(err) {
  interrupts.store(0);
  others.store(0);
  lastSignal.store(0);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) == 0) {
    wakeRead = fds[0];
    wakeWrite = fds[1];
    // A handler must never wait.
    ::fcntl(wakeWrite, F_SETFL, O_NONBLOCK);
    teller_ = std::thread([this] { tellOperator(); });
  }
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], nullptr, &replaced[i]);
    if (replaced[i].sa_handler == SIG_IGN) continue;
    struct sigaction handler {};
    handler.sa_handler = onSignal;
    sigemptyset(&handler.sa_mask);
    // Reads, writes and waits go on as if nothing had come; the runs look at
    // the counts at their safe points.
    handler.sa_flags = SA_RESTART;
    installed[i] = sigaction(kSignals[i], &handler, nullptr) == 0;
  }
  // A Ctrl-C reaches every process of the terminal's foreground group: a
  // `| tee` behind navkctl ends at once, and the next line navkctl prints
  // would end it by SIGPIPE in the middle of a flash. The line is lost
  // instead, and the run ends in order.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  pipeIgnored = sigaction(SIGPIPE, &ignore, &pipeBefore) == 0;
}

SignalCatcher::~SignalCatcher() {
  if (pipeIgnored) sigaction(SIGPIPE, &pipeBefore, nullptr);
  pipeIgnored = false;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (installed[i]) sigaction(kSignals[i], &replaced[i], nullptr);
    installed[i] = false;
  }
  if (teller_.joinable()) {
    const unsigned char end = kEndTeller;
    while (::write(wakeWrite, &end, 1) < 0 && errno == EINTR) {
    }
    teller_.join();
    ::close(wakeRead);
    wakeRead = -1;
  }
}

void SignalCatcher::tellOperator() {
  unsigned told = 0;
  for (;;) {
    unsigned char byte = kEndTeller;
    const ssize_t got = ::read(wakeRead, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || byte == kEndTeller) return;
    const std::string name = "navkctl: " + signalName(byte);
    std::string line;
    if (++told == 1 && byte == SIGINT && runningWatches.load() > 0) {
      line = name + ": the watch ends after the read under way\n";
    } else if (told == 1) {
      line = name + ": the operation under way runs to its end, then the run stops;"
                    " a second signal stops it at the next safe point\n";
    } else if (told == 2) {
      line = name + " again: stopping at the next safe point\n";
    } else {
      continue;
    }
    // One call, so that the line never lands inside a unit's line.
    std::fputs(line.c_str(), err_);
    std::fflush(err_);
  }
}

SignalTally signalTally() {
  SignalTally tally;
  tally.interrupts = interrupts.load();
  tally.others = others.load();
  tally.last = lastSignal.load();
  return tally;
}

std::string signalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: break;
  }
  return "signal " + std::to_string(signal);
}

StopLevel RunInterruption::level() const {
  const unsigned counted = signalTally().total() - excused_;
  if (counted == 0) return StopLevel::None;
  return counted == 1 ? StopLevel::AfterOperation : StopLevel::AtSafePoint;
}

StopCheck RunInterruption::stopFrom(StopLevel from) const {
  return [this, from] { return level() >= from; };
}

std::string RunInterruption::lastSignalName() const { return signalName(signalTally().last); }

RunInterruption::Watch::Watch(RunInterruption& run) : run_(run), start_(signalTally()) { runningWatches.fetch_add(1); }

RunInterruption::Watch::~Watch() {
  runningWatches.fetch_sub(1);
  const SignalTally now = signalTally();
  if (now.others == start_.others && now.interrupts > start_.interrupts) ++run_.excused_;
}

bool RunInterruption::Watch::ended() const { return signalTally().total() > start_.total(); }

}  // namespace navk::cli
