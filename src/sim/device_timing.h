#pragma once

#include <chrono>
#include <cstdint>

#include "platform/clock.h"

namespace navk::sim {

// The simulated device's own timing. The line speed is fixed in the device's
// firmware; everything else is how long the device takes for its work.
constexpr std::uint32_t kDeviceBaud = 2400;

// From the rise of the restart line until the firmware takes frames.
constexpr Clock::Duration kBootTime = std::chrono::milliseconds(100);

// The restart line must stay low this long for the device to restart: the
// supply needs the time to fall. A shorter dip goes unnoticed.
constexpr Clock::Duration kMinRestartHold = std::chrono::milliseconds(200);

// With the boot-noise fault: what the device puts on the line as it starts,
// beginning this long after the restart line rose.
constexpr Clock::Duration kBootNoiseDelay = std::chrono::milliseconds(2);

// From the last byte of a request until the first byte of the reply.
constexpr Clock::Duration kReplyDelay = std::chrono::milliseconds(3);

// One EEPROM byte write; the device finishes it before it handles the next
// request, which at 2400 baud is more than 12 ms away anyway.
constexpr Clock::Duration kEepromWriteTime = std::chrono::milliseconds(4);

// Re-measuring the three potentiometers on a recalibration request.
constexpr Clock::Duration kRecalibrationTime = std::chrono::milliseconds(250);

// Erasing and programming one 64-byte block of program memory.
constexpr Clock::Duration kBlockProgramTime = std::chrono::milliseconds(15);

// A pause of more than this many byte times inside a frame or a block makes
// the device drop what it has collected so far and wait for a fresh start:
// the host always sends a frame or a block as one burst.
constexpr int kResyncGapBytes = 5;

// A bootloader that has heard nothing for this long expects a new
// handshake before any block.
constexpr Clock::Duration kBootloaderIdle = std::chrono::milliseconds(1000);

}  // namespace navk::sim
