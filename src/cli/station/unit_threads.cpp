#include "cli/station/unit_threads.h"

#include <system_error>

namespace navk::cli {

UnitThreads::~UnitThreads() {
  release(Gate::Cancelled);
  threads_.clear();
}

void UnitThreads::release(Gate gate) {
  {
    const std::lock_guard lock(mutex_);
    if (gate_ != Gate::Closed) return;
    gate_ = gate;
  }
  changed_.notify_all();
}

bool UnitThreads::start(std::size_t count, const std::function<void(std::size_t)>& unit) {
  threads_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    try {
      threads_.emplace_back([this, i, unit] {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return gate_ != Gate::Closed; });
        if (gate_ == Gate::Cancelled) return;
        lock.unlock();
        unit(i);
      });
    } catch (const std::system_error& e) {
      failure_ = e.what();
      release(Gate::Cancelled);
      return false;
    }
  }
  release(Gate::Open);
  return true;
}

}  // namespace navk::cli
