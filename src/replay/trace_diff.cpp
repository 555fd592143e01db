/*
 * Compares two parsed traces position by position and collects TraceDifference entries that point
 * into both traces' event vectors, so those traces must outlive the result. Each event's time is
 * taken as the gap since the same adapter's previous event in its own trace, tracked by one Gaps
 * per trace. WAIT lines are compared by their milliseconds; other events by their text first, then
 * by their gap.
 */
#include "replay/trace_diff.h"

#include <cmath>
#include <map>

namespace navk::replay {

namespace {

// The 1e-9 keeps a difference lying exactly at the allowance from failing on floating-point
// rounding.
bool within(double a, double b, double allowed) { return std::fabs(a - b) <= allowed + 1e-9; }

// The time since the previous event of the same adapter, per trace.
class Gaps {
 public:
  double next(const TraceEvent& e) {
    const auto it = last_.find(e.who);
    // An adapter's first event has no predecessor, so its gap is its stamp itself: the time since
    // the trace began.
    const double gap = it == last_.end() ? e.stampMs : e.stampMs - it->second;
    last_[e.who] = e.stampMs;
    return gap;
  }

 private:
  std::map<std::string, double> last_;
};

}  // namespace

std::vector<TraceDifference> diffTraces(const TraceFile& a, const TraceFile& b, const DiffTolerance& tolerance,
                                        std::size_t limit) {
  std::vector<TraceDifference> found;
  Gaps gapsA, gapsB;
  const std::size_t common = std::min(a.events.size(), b.events.size());
  for (std::size_t i = 0; i < common && found.size() < limit; ++i) {
    const TraceEvent& ea = a.events[i];
    const TraceEvent& eb = b.events[i];
    // Both trackers advance on every compared event, WAITs and differing details included, so
    // later gaps stay measured from the true previous event.
    const double gapA = gapsA.next(ea);
    const double gapB = gapsB.next(eb);
    if (ea.kind != eb.kind || ea.who != eb.who) {
      found.push_back({"different event", &ea, &eb});
      return found;
    }
    if (ea.kind == EventKind::Wait) {
      // Without a fixed allowance a WAIT may differ by 5 % of A's: 200 ms allows 10 ms either way.
      const double allowed = tolerance.ms.value_or(DiffTolerance::kDefaultShare * static_cast<double>(ea.waitMs));
      if (!within(static_cast<double>(ea.waitMs), static_cast<double>(eb.waitMs), allowed)) {
        found.push_back({"WAIT beyond the tolerance", &ea, &eb});
      }
      continue;
    }
    if (ea.text != eb.text) {
      found.push_back({"different details", &ea, &eb});
      continue;
    }
    // A's gap of 400 ms allows 20 ms; a gap of 50 ms would allow 2.5 ms, which is raised to the 10
    // ms floor.
    const double allowed = tolerance.ms.value_or(
        std::max(DiffTolerance::kDefaultShare * std::fabs(gapA), DiffTolerance::kMinimumGapToleranceMs));
    if (!within(gapA, gapB, allowed)) found.push_back({"time since the adapter's previous event beyond the tolerance", &ea, &eb});
  }
  // A difference in length adds one more entry, naming the first event the shorter trace lacks.
  if (found.size() < limit && a.events.size() != b.events.size()) {
    if (a.events.size() > common) {
      found.push_back({"B has ended", &a.events[common], nullptr});
    } else {
      found.push_back({"A has ended", nullptr, &b.events[common]});
    }
  }
  return found;
}

}  // namespace navk::replay
