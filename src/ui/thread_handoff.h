#pragma once

// Where the window's thread and the operations' worker hand work to each
// other, told to ThreadSanitizer.
//
// The hand-offs go through Qt: a queued call (QMetaObject::invokeMethod, a
// QMetaCallEvent in the receiving thread's event queue, a slot object whose
// references Qt counts with its own atomics) and the worker thread's end
// (QThread::wait). Qt guards them inside libQt6Core, which is not built with
// ThreadSanitizer, so it sees neither side. Without these calls everything
// the worker touches after the window's thread did (the session the window
// filled before starting an operation, the copies a queued call carries, the
// operation's end coming back) would be reported as a race, and the real
// races would drown among them.
//
// Each hand-off has its own key, not one per thread, so that taking over a
// queued call orders the receiver only after what the sender did before
// sending that call, not after what it did later (which Qt does not order
// either). A queued call's key is the address of the callable Qt carries:
// `handedOff(call)` wraps it so that each construction (Qt moves it into its
// slot object) hands off at the new address once the callable is complete;
// the call takes over at that address before it runs and hands off again
// after it, and the destruction (on whichever thread Qt drops it) takes
// over. The worker's end is handed off at the QThread's address (`handOffAt`,
// `takeOverAt`). Two hand-offs need nothing here: the thread's start
// (ThreadSanitizer sees the pthread_create under QThread::start) and the
// answer to a question (`GuiThread::ask` waits on a std::mutex of its own).
// These calls are made only at the hand-off points (`ui/operation_runner`,
// `ui/gui_thread.h`, through which the proxies pass every call) and are
// nothing outside the ThreadSanitizer build (NAVK_TSAN).

#include <utility>

#if defined(__SANITIZE_THREAD__)
#define NAVK_THREAD_HANDOFF_ANNOTATED 1
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#else
#define NAVK_THREAD_HANDOFF_ANNOTATED 0
#endif

namespace navk::ui {

#if NAVK_THREAD_HANDOFF_ANNOTATED

// Everything this thread did so far is seen by whoever takes over `key`.
inline void handOffAt(const void* key) { __tsan_release(const_cast<void*>(key)); }
// Sees everything done before the other side's `handOffAt(key)`.
inline void takeOverAt(const void* key) { __tsan_acquire(const_cast<void*>(key)); }

template <class Call>
class HandedOff {
 public:
  explicit HandedOff(Call call) : call_(std::move(call)) { handOffAt(this); }
  HandedOff(const HandedOff& other) : call_(other.call_) { handOffAt(this); }
  HandedOff(HandedOff&& other) noexcept : call_(std::move(other.call_)) { handOffAt(this); }
  HandedOff& operator=(const HandedOff&) = delete;
  HandedOff& operator=(HandedOff&&) = delete;
  // Qt counts the references to its slot object with its own atomics: the
  // thread that drops the last one destroys the callable, which may be the
  // sender after the receiver has run it.
  ~HandedOff() { takeOverAt(this); }

  decltype(auto) operator()() {
    takeOverAt(this);
    struct HandBack {
      const void* key;
      ~HandBack() { handOffAt(key); }
    } back{this};
    return call_();
  }

 private:
  Call call_;
};

// `call`, to be queued to another thread.
template <class Call>
HandedOff<Call> handedOff(Call call) {
  return HandedOff<Call>(std::move(call));
}

#else

inline void handOffAt(const void*) {}
inline void takeOverAt(const void*) {}

template <class Call>
Call handedOff(Call call) {
  return call;
}

#endif

}  // namespace navk::ui
