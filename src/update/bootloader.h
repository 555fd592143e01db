#pragma once

#include <array>
#include <cstdint>

#include "common/console.h"
#include "common/dialogs.h"
#include "common/stop_check.h"
#include "link/adapter_access.h"
#include "update/firmware_image.h"
#include "update/hex_image.h"
#include "update/update_view.h"

namespace navk {

// Bytes of the bootloader dialogue.
namespace boot {
constexpr std::uint8_t kHandshake = 0xB6;  // the line echoes it first
constexpr std::uint8_t kHandshakeReply = 0xC6;
constexpr std::uint8_t kBlockAccepted = 0x00;
constexpr std::uint8_t kBlockRejected = 0xFF;
constexpr std::array<std::uint8_t, 2> kEndCommand = {0xFF, 0xFF};
}  // namespace boot

// Block number low and high byte, the 64 image bytes, their 8-bit sum.
constexpr int kBlockFrameLength = 2 + kTransferBlockSize + 1;
using BlockFrame = std::array<std::uint8_t, kBlockFrameLength>;

// How often one block is sent before its refusals end the transfer. A line
// glitch or a byte lost in the adapter is cured by one or two repeats; a
// block refused five times in a row is one the unit cannot take (worn flash,
// an address it protects), and sending it for ever would hang the tool with
// its window disabled. Five attempts cost about two seconds at 2400 baud.
constexpr int kMaxBlockAttempts = 5;

// How the transfer ended.
enum class TransferOutcome {
  Succeeded,             // every block accepted at its first attempt
  CompletedWithRepeats,  // all blocks taken, some only after a 0xFF: reported as failed
  NoHandshake,           // aborted: 0xB6 was not answered by its echo and 0xC6
  UnknownVerdict,        // aborted: a verdict other than 0x00 and 0xFF, or none in time
  BlockRefused,          // aborted: one block refused kMaxBlockAttempts times
  AdapterFailed,         // aborted: the adapter refused the handshake or a block
  EndCommandFailed,      // all blocks taken, but the end command did not go out and come
                         // back: the device stays in its bootloader; reported as failed
  Stopped,               // aborted between two blocks because a stop was asked for
};

// True for the outcomes that stop before the end command.
bool transferAborted(TransferOutcome outcome);

// The frame that carries block `number` of the lower region.
BlockFrame blockFrame(const ImageRegion& lower, int number);

// Sends the lower region to the bootloader of a device already in update
// mode, over a handle opened for this transfer: handshake, blocks 0 to
// blockCount(lower) - 1 each with its verdict, end command. Every send and
// the handshake and verdict receives are traced on the console (a label
// line, then the bytes in lower-case hex). A completed transfer clears the
// console and leaves only its verdict there, with the exclamation beep on
// success and the error beep otherwise; an aborted one adds "Fehler: ..." and
// leaves console, beeps and the red progress bar as they are. Success needs
// the end command sent and echoed back whole; when it was not, the console
// keeps what it shows (the adapter's line) and gets the failed verdict with
// the error beep. The caller closes the handle and refuses an image whose
// lower region holds no data. `stop` is asked before every block; when it
// says stop, the transfer aborts there, without the end command.
TransferOutcome transferImage(AdapterAccess& link, AdapterHandle handle, const ImageRegion& lower,
                              Console& console, Dialogs& dialogs, TransferView& view, const StopCheck& stop = {});

}  // namespace navk
