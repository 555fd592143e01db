#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace navk::cli {

// navkctl trace-diff A B [--tolerance MS]: compares two wire traces event by
// event and prints the first differences with both lines. A command of its
// own: it reads two files and touches no adapter. Its exit status is its
// own, as diff's: 0 equal, 1 different, 2 bad usage or a trace that cannot be
// read.
bool asksForTraceDiff(const std::vector<std::string>& args);
int runTraceDiff(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

constexpr int kTracesEqual = 0;
constexpr int kTracesDiffer = 1;
constexpr int kTraceDiffUsage = 2;

}  // namespace navk::cli
