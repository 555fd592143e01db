#include "cli/station/station_limits.h"

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>

namespace navk::cli {

namespace {

// Files the program opens besides its units: the station log, the locale's
// catalogues, the listing's driver.
constexpr rlim_t kProgramMargin = 32;

rlim_t openNow() {
  DIR* folder = opendir("/proc/self/fd");
  if (!folder) return 0;
  rlim_t count = 0;
  while (const dirent* entry = readdir(folder)) count += entry->d_name[0] != '.';
  closedir(folder);
  return count > 0 ? count - 1 : 0;  // the folder's own descriptor
}

}  // namespace

std::string fitOpenFileLimit(std::size_t units, int filesPerUnit) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return {};
  const rlim_t base = openNow() + kProgramMargin;
  const rlim_t perUnit = static_cast<rlim_t>(std::max(filesPerUnit, 0));
  const rlim_t needed = base + perUnit * units;
  if (needed <= limit.rlim_cur) return {};
  if (limit.rlim_max == RLIM_INFINITY || needed <= limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = needed;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) return {};
  }
  const rlim_t most = std::max(limit.rlim_cur, limit.rlim_max == RLIM_INFINITY ? limit.rlim_cur : limit.rlim_max);
  const rlim_t fit = most > base && perUnit > 0 ? (most - base) / perUnit : 0;
  return std::to_string(units) + " adapters to serve, but the limit of open files (ulimit -n: " +
         std::to_string(most) + ") lets only " + std::to_string(fit) +
         " of them run at once; serve them in groups with --port ID,ID,...";
}

}  // namespace navk::cli
