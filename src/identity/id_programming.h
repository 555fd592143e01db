#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "device/session.h"

namespace navk {

// The pause between writing a byte and asking for it back.
constexpr int kWriteSettleMs = 333;

// How a verified byte write ended.
enum class ByteCheck {
  Verified,       // the byte read back is the one written
  Differs,        // the device answered with another byte
  NoAnswer,       // the read-back got no answer, a short or an inconsistent one
  AdapterFailed,  // the adapter refused the write or a read
  NotSent,        // no adapter open, or an address that cannot be written
  Stopped,        // written, but a stop was asked for before the read-back
};

struct ByteWriteResult {
  ByteCheck check = ByteCheck::NotSent;
  std::optional<std::uint8_t> readBack;  // with Verified and Differs

  bool verified() const { return check == ByteCheck::Verified; }
};

// Writes one byte and reads it back. With verbose output both bytes are
// listed. The session's stop check is asked between the write and the
// read-back.
ByteWriteResult writeAndReadBack(Session& session, std::uint8_t address, std::uint8_t value);

// The same as a number: the byte read back when it is the one written, else
// -1.
int verifiedByteWrite(Session& session, std::uint8_t address, std::uint8_t value);

// What the ID programming shows besides its console lines.
class IdProgrammingView {
 public:
  virtual ~IdProgrammingView() = default;
  virtual void setSendIdEnabled(bool) {}
  virtual void showHardwareId(unsigned) {}
  virtual void showCatalogueLine(const std::string&) {}
  // The temperature-compensation editor takes the programmed factor.
  virtual void showTempFactor(int) {}
};

enum class IdOutcome {
  Refused,         // the operator said No
  NotANumber,      // the ID text is no whole number
  OutOfRange,      // outside 0..65535
  NoCatalogue,     // no catalogue path given
  NotInCatalogue,  // nothing sent
  BadTk,           // the catalogue's TK for the ID does not fit the TK byte; nothing sent
  Written,         // both ID bytes (and the TK, if any) were written; see the flags
};

struct IdResult {
  IdOutcome outcome = IdOutcome::Refused;
  bool idVerified = false;
  std::optional<bool> tkVerified;  // set when the catalogue gave a TK
  // A read-back got no valid answer, or the adapter failed (which ends the
  // programming: no byte is written after it).
  bool unanswered = false;
  // A stop was asked for before a byte or its read-back: the bytes after it
  // were not written, and the device may hold the ID half-written.
  bool stopped = false;

  bool succeeded() const { return outcome == IdOutcome::Written && idVerified && tkVerified.value_or(true); }
};

// Whether a catalogue TK can be programmed: "no TK" (kNoTk), or a value the
// TK byte (address 27) holds.
bool catalogueTkUsable(int tk);

// Looks the ID up in the catalogue, writes it to addresses 200/201 and, when
// the catalogue gives one, the TK to address 27; every byte is read back.
// Asks for confirmation first, always. An entry whose TK the byte cannot
// hold is refused before anything is written. The session's stop check is
// asked before every byte. A path that names no
// catalogue file at all is said so on the console before the not-found line.
IdResult programIdentity(Session& session, IdProgrammingView& view, const std::string& idText,
                         const std::string& cataloguePath);

// The catalogue line for a device that just connected; when the ID is not in
// the catalogue (or the catalogue cannot be read) the line also goes to the
// console, after what the path names when it is no catalogue file at all (a
// directory, a FIFO, a device, a file above the size limit).
std::string connectCatalogueLine(const std::string& cataloguePath, unsigned hardwareId, Console& console);

}  // namespace navk
