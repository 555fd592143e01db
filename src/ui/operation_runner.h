#pragma once

#include <QObject>
#include <QThread>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace navk::ui {

// What the window is doing with the device (or the adapter list).
enum class OperationKind {
  PortSearch,
  Connect,
  Disconnect,
  Read,
  Poll,
  VersionQuery,
  InfoQuery,
  Recalibrate,
  SendAll,
  Update,
  SendId,
  EepromRead,
  EepromWrite,
};

// Whether stopping the program in the middle of it would leave the device
// unusable or half-written.
bool leavesDeviceBrokenWhenInterrupted(OperationKind kind);

// Runs the window's device operations one at a time. A request made while one
// runs is dropped, never kept for later; so is every request while the
// runner refuses new operations (the window is closing). While one runs the
// mouse pointer shows that the program is busy. All of its own methods belong
// to the window's thread, and so do the `ended` callbacks.
class OperationRunner : public QObject {
  Q_OBJECT
 public:
  using Work = std::function<void()>;
  using Ended = std::function<void()>;

  ~OperationRunner() override = default;

  // Runs `work` (on the runner's thread), then `ended` and the idle callback
  // (on the window's thread). False, and nothing runs, while another
  // operation runs or while new ones are refused. What `work` throws is
  // thrown again on the window's thread after those.
  bool start(OperationKind kind, Work work, Ended ended = {});

  bool busy() const { return running_.has_value(); }
  std::optional<OperationKind> running() const { return running_; }

  // From here on no operation starts, whoever asks (a timer, a dialog's
  // event loop, a typed command, the EEPROM window); one that runs goes on
  // to its end.
  void refuseNewOperations() { refusing_ = true; }
  // Operations may start again (a close that did not happen after all).
  void acceptOperationsAgain() { refusing_ = false; }
  bool refusing() const { return refusing_; }

  // Called on the window's thread after every operation has ended: what had
  // to wait for it can run now.
  std::function<void()> onIdle;

 protected:
  // Runs `work` and then `finished` with what it threw (null if nothing);
  // `finished` must run on the window's thread.
  virtual void execute(Work work, std::function<void(std::exception_ptr)> finished) = 0;

 private:
  void finish(const Ended& ended, std::exception_ptr error);

  std::optional<OperationKind> running_;
  bool refusing_ = false;
};

// Runs the operation at once on the calling thread: the window tests stay
// deterministic on the virtual clock.
class InlineOperationRunner : public OperationRunner {
 protected:
  void execute(Work work, std::function<void(std::exception_ptr)> finished) override;
};

// Runs the operations on a worker thread of its own, so that the window
// keeps handling its events. Destroying it waits for the thread; the window
// only closes when no operation runs, because a worker waiting for an answer
// from the window's thread would wait for ever.
class ThreadedOperationRunner : public OperationRunner {
 public:
  ThreadedOperationRunner();
  ~ThreadedOperationRunner() override;

 protected:
  void execute(Work work, std::function<void(std::exception_ptr)> finished) override;

 private:
  QThread thread_;
  std::unique_ptr<QObject> worker_;  // lives in thread_
};

}  // namespace navk::ui
