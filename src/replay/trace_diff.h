#pragma once

#include <optional>
#include <string>
#include <vector>

#include "replay/trace_file.h"

namespace navk::replay {

// How far two traces of the same session may differ in time. Timestamps are
// compared as the time since the previous event of the same adapter (so a
// late start does not shift every line); WAIT lines by their milliseconds.
struct DiffTolerance {
  // A fixed allowance in ms for both; none: the default below.
  std::optional<double> ms;
  // The default: 5 % of the first trace's wait or gap, but never less than
  // kMinimumGapToleranceMs for a gap: a run on real time is scheduled by the
  // system, which moves a stamp by a millisecond or two.
  static constexpr double kDefaultShare = 0.05;
  static constexpr double kMinimumGapToleranceMs = 10.0;
};

struct TraceDifference {
  std::string what;                 // "different event", "WAIT beyond the tolerance", ...
  const TraceEvent* a = nullptr;    // nullptr: A has ended
  const TraceEvent* b = nullptr;    // nullptr: B has ended
};

// Compares two traces event by event, both the program's and the device's
// side and the listing; gives the first `limit` differences. After events
// that are not the same kind on the same adapter the rest is not compared:
// from there on every line would differ.
std::vector<TraceDifference> diffTraces(const TraceFile& a, const TraceFile& b, const DiffTolerance& tolerance,
                                        std::size_t limit = 5);

}  // namespace navk::replay
