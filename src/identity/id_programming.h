#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "device/session.h"

namespace navk {

// The pause between writing a byte and asking for it back.
constexpr int kWriteSettleMs = 333;

// Writes one byte and reads it back. Returns the byte read back when it is
// the one written, else -1 (no adapter, no or inconsistent answer, or a
// different byte). With verbose output both bytes are listed.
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
  Written,         // both ID bytes (and the TK, if any) were written; see the flags
};

struct IdResult {
  IdOutcome outcome = IdOutcome::Refused;
  bool idVerified = false;
  std::optional<bool> tkVerified;  // set when the catalogue gave a TK

  bool succeeded() const { return outcome == IdOutcome::Written && idVerified && tkVerified.value_or(true); }
};

// Looks the ID up in the catalogue, writes it to addresses 200/201 and, when
// the catalogue gives one, the TK to address 27; every byte is read back.
// Asks for confirmation first, always. A path that names no catalogue file
// at all is said so on the console before the not-found line.
IdResult programIdentity(Session& session, IdProgrammingView& view, const std::string& idText,
                         const std::string& cataloguePath);

// The catalogue line for a device that just connected; when the ID is not in
// the catalogue (or the catalogue cannot be read) the line also goes to the
// console, after what the path names when it is no catalogue file at all (a
// directory, a FIFO, a device, a file above the size limit).
std::string connectCatalogueLine(const std::string& cataloguePath, unsigned hardwareId, Console& console);

}  // namespace navk
