#pragma once

#include <functional>

#include "common/console.h"
#include "link/adapter_access.h"
#include "link/identity.h"

namespace navk {

// Waits of the restart sequences.
constexpr int kRestartHoldMs = 500;    // restart line held low
constexpr int kModeSettleMs = 250;     // after the restart line rose in setup mode
constexpr int kBeforeConnectMs = 50;   // after discarding the queues

// Restarts the device through the CBUS lines: the device starts when CBUS2
// rises, and CBUS3's level at that moment picks the mode. Each stops at the
// first pin change the adapter refuses and returns false; the rest of the
// sequence, waits included, is then not run.
bool restartIntoSetupMode(AdapterAccess& link, AdapterHandle handle);
bool restartIntoOperatingMode(AdapterAccess& link, AdapterHandle handle);

// What the connect and disconnect sequences need from the window: it is
// disabled while the device restarts.
using WindowEnabler = std::function<void(bool enabled)>;

// The connect sequence up to the moment the connect frame is due: the window
// disabled, the restart into setup mode, the queues discarded (whatever the
// device put on the line while it started), the window enabled again, the
// pause before the request. False when a pin change failed; the window is
// enabled again then too.
bool enterSetupMode(AdapterAccess& link, AdapterHandle handle, const WindowEnabler& setWindowEnabled);

enum class ConnectStatus {
  NoAdapter,      // no adapter could be opened; nothing was logged
  AdapterFailed,  // the adapter refused a pin change, the write or a read
  NoReply,        // fewer than 5 bytes came (`received` tells how many)
  ChecksumWrong,
  Connected,
};

struct ConnectResult {
  ConnectStatus status = ConnectStatus::NoAdapter;
  int received = 0;  // what the identity read returned
  Identity identity;
};

// Opens the adapter if needed, restarts the device into setup mode and asks
// for its identity, logging the outcome ("Mit Gerät verbunden. ID: %d" or a
// failure line; with verbose output the reply bytes first). An adapter that
// fails on the way counts as no reply: "NICHT verbunden(1) !".
ConnectResult connectDevice(AdapterAccess& link, Console& console, bool verbose,
                            const WindowEnabler& setWindowEnabled);

enum class DisconnectStatus {
  NoAdapter,      // no adapter could be opened; nothing was done
  AdapterFailed,  // a pin change failed: the device is not in operating mode
  Restarted,
};

// Opens the adapter if needed and restarts the device into operating mode.
// The window is disabled from the first pin change on; the caller enables it
// again.
DisconnectStatus disconnectDevice(AdapterAccess& link, const WindowEnabler& setWindowEnabled);

}  // namespace navk
