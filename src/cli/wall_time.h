#pragma once

#include <chrono>
#include <string>

namespace navk::cli {

// A moment of the wall clock as local time in ISO 8601 with milliseconds
// and the offset from UTC: "2025-03-14T09:26:53.589+01:00". The station log
// and watch stamp their lines with it; waits and time-outs never use it.
std::string isoTime(std::chrono::system_clock::time_point when);

}  // namespace navk::cli
