/*
 * Runs one device operation at a time. start records the operation's kind, shows a busy cursor and
 * hands the work to the subclass's execute. Its completion comes back through finish on the
 * window's thread, which clears the state, restores the cursor, runs the callbacks and rethrows.
 * The inline runner calls the work directly; the threaded one queues it to a worker object on its
 * own thread and queues the result back.
 */
#include "ui/operation_runner.h"

#include <QApplication>
#include <QCursor>

#include "ui/thread_handoff.h"

namespace navk::ui {

// True only for the four kinds that write to the device; every other kind, EepromRead included,
// gives false.
bool leavesDeviceBrokenWhenInterrupted(OperationKind kind) {
  switch (kind) {
    case OperationKind::SendAll:
    case OperationKind::Update:
    case OperationKind::SendId:
    case OperationKind::EepromWrite:
      return true;
    default:
      return false;
  }
}

bool OperationRunner::start(OperationKind kind, Work work, Ended ended) {
  if (running_ || refusing_) return false;
  running_ = kind;
  QApplication::setOverrideCursor(Qt::BusyCursor);
  execute(std::move(work), [this, ended = std::move(ended)](std::exception_ptr error) { finish(ended, error); });
  return true;
}

void OperationRunner::finish(const Ended& ended, std::exception_ptr error) {
  // The state is cleared and the cursor restored before the callbacks, so an ended or onIdle
  // callback that calls start is not refused as busy. The rethrow comes last, so work that threw
  // still leaves the runner idle.
  running_.reset();
  QApplication::restoreOverrideCursor();
  if (ended) ended();
  if (onIdle) onIdle();
  if (error) std::rethrow_exception(error);
}

void InlineOperationRunner::execute(Work work, std::function<void(std::exception_ptr)> finished) {
  std::exception_ptr error;
  try {
    work();
  } catch (...) {
    error = std::current_exception();
  }
  finished(error);
}

ThreadedOperationRunner::ThreadedOperationRunner() : worker_(std::make_unique<QObject>()) {
  thread_.setObjectName("device operations");
  worker_->moveToThread(&thread_);
  // What the worker did last is seen by the destructor after its wait.
  QObject::connect(
      &thread_, &QThread::finished, worker_.get(), [this] { handOffAt(&thread_); }, Qt::DirectConnection);
  thread_.start();
}

ThreadedOperationRunner::~ThreadedOperationRunner() {
  thread_.quit();
  thread_.wait();
  takeOverAt(&thread_);
}

void ThreadedOperationRunner::execute(Work work, std::function<void(std::exception_ptr)> finished) {
  // The operation goes to the worker with what the window's thread set up
  // for it, and comes back with what it did.
  QMetaObject::invokeMethod(
      worker_.get(),
      handedOff([this, work = std::move(work), finished = std::move(finished)] {
        std::exception_ptr error;
        try {
          work();
        } catch (...) {
          error = std::current_exception();
        }
        // Queued to the runner object, so finish runs on the thread the runner lives in rather
        // than on the worker.
        QMetaObject::invokeMethod(this, handedOff([finished, error] { finished(error); }), Qt::QueuedConnection);
      }),
      Qt::QueuedConnection);
}

}  // namespace navk::ui
