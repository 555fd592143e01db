#pragma once

#include <QObject>
#include <QThread>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "ui/thread_handoff.h"

namespace navk::ui {

// Carries calls from the operations' worker to the window's thread. Called on
// the window's thread itself (the inline runner, the window's own handlers)
// it calls at once. Posted calls and questions go through the window
// thread's one event queue, so the window shows their effects in the order
// the operation made them. Calls still queued when the context object goes
// are dropped with it.
class GuiThread {
  // Set when Qt destroys a question's queued call, run or not (the last
  // copy of its `done` goes with it).
  class Answered {
   public:
    void set() {
      std::lock_guard lock(m_);
      done_ = true;
      cv_.notify_all();
    }
    void wait() {
      std::unique_lock lock(m_);
      cv_.wait(lock, [this] { return done_; });
    }

   private:
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
  };

 public:
  explicit GuiThread(QObject& context) : context_(context) {}

  bool current() const { return QThread::currentThread() == context_.thread(); }

  // Queued: `call` must hold copies of what it shows.
  void post(std::function<void()> call) const {
    if (current()) {
      call();
    } else {
      QMetaObject::invokeMethod(&context_, handedOff(std::move(call)), Qt::QueuedConnection);
    }
  }

  // Blocking-queued: for answers (questions, dialogs, the editors' values).
  // The caller waits, so `call` may use what the caller holds. Queued as a
  // posted call, and the caller waits until the window's thread has run it,
  // or has dropped it with the context object (the answer is then the
  // default one), as with Qt's blocking-queued connection; but the wait is
  // one that ThreadSanitizer sees: Qt's is an uninstrumented semaphore, and
  // Qt's own template code reads the caller's stack after the call returned.
  template <class Call>
  auto ask(Call call) const -> std::invoke_result_t<Call> {
    using Result = std::invoke_result_t<Call>;
    if (current()) return call();
    Answered answered;
    if constexpr (std::is_void_v<Result>) {
      {
        const std::shared_ptr<void> done(nullptr, [&answered](void*) { answered.set(); });
        QMetaObject::invokeMethod(&context_, handedOff([done, &call] { call(); }), Qt::QueuedConnection);
      }
      answered.wait();
    } else {
      Result result{};
      {
        const std::shared_ptr<void> done(nullptr, [&answered](void*) { answered.set(); });
        QMetaObject::invokeMethod(&context_, handedOff([done, &result, &call] { result = call(); }),
                                  Qt::QueuedConnection);
      }
      answered.wait();
      return result;
    }
  }

 private:
  QObject& context_;
};

}  // namespace navk::ui
