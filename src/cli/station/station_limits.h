#pragma once

#include <cstddef>
#include <string>

namespace navk::cli {

// Open files: a station of `units` units needs those open now, a margin for
// the program's own, and `filesPerUnit` for each unit. When the soft limit is
// lower, it is raised as far as needed, up to the hard limit. Returns why the
// station cannot run when even the hard limit is too low (naming the limit,
// the units it allows and the number found), empty when it fits.
std::string fitOpenFileLimit(std::size_t units, int filesPerUnit);

}  // namespace navk::cli
