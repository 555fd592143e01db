#pragma once

namespace navk::cli {

// The manual page that --help prints.
extern const char* const kManual;
// The short hint after a bad command line.
extern const char* const kUsageHint;

}  // namespace navk::cli
