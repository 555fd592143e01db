#pragma once

#include <QObject>
#include <QThread>
#include <functional>
#include <type_traits>
#include <utility>

namespace navk::ui {

// Carries calls from the operations' worker to the window's thread. Called on
// the window's thread itself (the inline runner, the window's own handlers)
// it calls at once. Posted calls and questions go through the window
// thread's one event queue, so the window shows their effects in the order
// the operation made them. Calls still queued when the context object goes
// are dropped with it.
class GuiThread {
 public:
  explicit GuiThread(QObject& context) : context_(context) {}

  bool current() const { return QThread::currentThread() == context_.thread(); }

  // Queued: `call` must hold copies of what it shows.
  void post(std::function<void()> call) const {
    if (current()) {
      call();
    } else {
      QMetaObject::invokeMethod(&context_, std::move(call), Qt::QueuedConnection);
    }
  }

  // Blocking-queued: for answers (questions, dialogs, the editors' values).
  // The caller waits, so `call` may use what the caller holds.
  template <class Call>
  auto ask(Call call) const -> std::invoke_result_t<Call> {
    using Result = std::invoke_result_t<Call>;
    if (current()) return call();
    if constexpr (std::is_void_v<Result>) {
      QMetaObject::invokeMethod(&context_, std::move(call), Qt::BlockingQueuedConnection);
    } else {
      Result result{};
      QMetaObject::invokeMethod(&context_, [&result, &call] { result = call(); }, Qt::BlockingQueuedConnection);
      return result;
    }
  }

 private:
  QObject& context_;
};

}  // namespace navk::ui
