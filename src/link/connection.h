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
// rises, and CBUS3's level at that moment picks the mode.
void restartIntoSetupMode(AdapterAccess& link, AdapterHandle handle);
void restartIntoOperatingMode(AdapterAccess& link, AdapterHandle handle);

enum class ConnectStatus { NoAdapter, NoReply, ChecksumWrong, Connected };

struct ConnectResult {
  ConnectStatus status = ConnectStatus::NoAdapter;
  Identity identity;
};

// What the connect and disconnect sequences need from the window: it is
// disabled while the device restarts.
using WindowEnabler = std::function<void(bool enabled)>;

// Opens the adapter if needed, restarts the device into setup mode and asks
// for its identity, logging the outcome ("Mit Gerät verbunden. ID: %d" or a
// failure line; with verbose output the reply bytes first).
ConnectResult connectDevice(AdapterAccess& link, Console& console, bool verbose,
                            const WindowEnabler& setWindowEnabled);

// Opens the adapter if needed and restarts the device into operating mode.
// Returns false (and does nothing) when no adapter can be opened.
bool disconnectDevice(AdapterAccess& link, const WindowEnabler& setWindowEnabled);

}  // namespace navk
