#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace navk::cli {

// The threads of a station's units, one per unit. Every thread is started
// before any of them runs its unit: they wait at a gate until the last one
// exists. So a station larger than the threads the system gives is refused
// before any unit has sent anything, instead of running some units and
// leaving the others out.
class UnitThreads {
 public:
  UnitThreads() = default;
  // Opens the gate if nobody has, and waits for every unit.
  ~UnitThreads();
  UnitThreads(const UnitThreads&) = delete;
  UnitThreads& operator=(const UnitThreads&) = delete;

  // Starts `count` threads, thread i to run `unit(i)`. True when all of them
  // started: they run their units now. False when the system refused a
  // thread: then none runs its unit, and started() and failure() say how far
  // it went and why.
  bool start(std::size_t count, const std::function<void(std::size_t)>& unit);

  std::size_t started() const { return threads_.size(); }
  const std::string& failure() const { return failure_; }

 private:
  enum class Gate { Closed, Open, Cancelled };
  void release(Gate gate);

  std::mutex mutex_;
  std::condition_variable changed_;
  Gate gate_ = Gate::Closed;
  std::string failure_;
  std::vector<std::jthread> threads_;  // last: joined before the gate goes
};

}  // namespace navk::cli
