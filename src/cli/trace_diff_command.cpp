#include "cli/trace_diff_command.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "replay/trace_diff.h"

namespace navk::cli {

namespace {

constexpr std::size_t kShownDifferences = 5;

std::string lineOf(const char* side, const replay::TraceEvent* e, const replay::TraceFile& trace) {
  if (!e) return std::string("  ") + side + " " + std::to_string(trace.lineCount + 1) + ": (end of the trace)";
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%10.3f", e->stampMs);
  return std::string("  ") + side + " " + std::to_string(e->line) + ": " + stamp + " " + e->who + " " + e->text;
}

std::optional<double> toleranceValue(const std::string& text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

bool asksForTraceDiff(const std::vector<std::string>& args) {
  // The command word comes first, with only options of its own before it.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--language" || args[i] == "--tolerance") {
      ++i;
    } else if (args[i].rfind("--", 0) != 0) {
      return args[i] == "trace-diff";
    }
  }
  return false;
}

int runTraceDiff(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  const auto usage = [err](const std::string& why) {
    std::fprintf(err, "navkctl: %s\nUsage: navkctl trace-diff A B [--tolerance MS]\n", why.c_str());
    return kTraceDiffUsage;
  };
  std::vector<std::string> files;
  replay::DiffTolerance tolerance;
  bool command = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::optional<std::string> value;
    if (a == "--tolerance") {
      if (i + 1 >= args.size()) return usage("--tolerance needs milliseconds");
      value = args[++i];
    } else if (a.rfind("--tolerance=", 0) == 0) {
      value = a.substr(std::string("--tolerance=").size());
    } else if (a == "--language") {
      ++i;  // its texts are the tool's own, in English
      continue;
    } else if (a.rfind("--language=", 0) == 0) {
      continue;
    } else if (a == "trace-diff" && !command) {
      command = true;
      continue;
    } else if (a.rfind("--", 0) == 0 || !command) {
      return usage("trace-diff stands alone and takes only --tolerance: " + a);
    } else {
      files.push_back(a);
      continue;
    }
    tolerance.ms = toleranceValue(*value);
    if (!tolerance.ms) return usage("--tolerance needs milliseconds (0 or more): " + *value);
  }
  if (files.size() != 2) return usage("trace-diff compares two trace files");

  replay::TraceParse traces[2] = {replay::readTrace(files[0]), replay::readTrace(files[1])};
  for (const replay::TraceParse& t : traces) {
    if (!t.ok()) {
      std::fprintf(err, "navkctl: %s\n", t.error.c_str());
      return kTraceDiffUsage;
    }
  }
  const replay::TraceFile& a = *traces[0].trace;
  const replay::TraceFile& b = *traces[1].trace;
  const auto differences = replay::diffTraces(a, b, tolerance, kShownDifferences);
  const std::string allowed = tolerance.ms ? std::to_string(*tolerance.ms) + " ms"
                                           : std::string("5 % of each wait and of each time since the adapter's "
                                                         "previous event, at least 10 ms for the latter");
  if (differences.empty()) {
    std::fprintf(out, "trace-diff: equal, %zu events (tolerance: %s)\n", a.events.size(), allowed.c_str());
    return kTracesEqual;
  }
  std::fprintf(out, "trace-diff: different (tolerance: %s); the first differences:\n", allowed.c_str());
  for (const replay::TraceDifference& d : differences) {
    std::fprintf(out, "%s\n%s\n%s\n", d.what.c_str(), lineOf("A", d.a, a).c_str(), lineOf("B", d.b, b).c_str());
  }
  return kTracesDiffer;
}

}  // namespace navk::cli
