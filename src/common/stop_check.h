#pragma once

#include <functional>

namespace navk {

// Asked by a long device operation at each point where it may stop without
// leaving a frame or a block half-sent: between the frames of a send-all,
// the bytes of an ID programming, the blocks of a firmware transfer. True
// means: stop there. The window sets none, so its operations always run to
// their end; the command-line tool sets one that follows the signals it gets.
using StopCheck = std::function<bool()>;

inline bool stopRequested(const StopCheck& check) { return check && check(); }

}  // namespace navk
