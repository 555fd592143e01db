#include "device/eeprom_access.h"

#include "device/device_operations.h"
#include "platform/i18n.h"

namespace navk {

namespace {
void logByte(Console& console, int address, std::uint8_t value) {
  console.append(strprintf("Adr:%d -> 0x%02X (%d)", address, value, value));
}

// The reads below take a fixed number of bytes and list what they got as
// memory. Bytes already waiting (the stray bytes a restart of the device
// leaves, a reply that came too late for the request before) would be taken
// as the echo and the value, and a byte the unit never held would be listed
// as its own; so the queues are emptied before each request.
void discardWaitingBytes(Session& s) { s.link.PurgeAdapter(s.link.handle()); }
}  // namespace

bool confirmEepromWrite(Session& s) {
  return s.dialogs.askYesNo(tr("ACHTUNG:\nSoll das EEprom an der angegebenen Adresse überschrieben werden?\n"));
}

bool writeEepromByte(Session& s, std::uint8_t address, std::uint8_t value) {
  if (!confirmEepromWrite(s)) return false;
  const auto frame = writeByteFrame(address, value);
  if (!frame) return false;
  s.link.EnsureAdapterOpen();
  if (!s.link.isOpen()) return false;
  return s.exchange(*frame, request::kWriteByte).valid();
}

EepromRange readEepromRange(Session& s, int from, int to) {
  EepromRange listed;
  s.link.EnsureAdapterOpen();
  if (!s.link.isOpen()) return listed;
  s.console.clear();
  for (int a = from; a <= to; ++a) {
    if (stopRequested(s.stop)) break;  // every address is a request of its own
    discardWaitingBytes(s);
    const ExchangeResult r = s.exchange(readByteFrame(static_cast<std::uint8_t>(a)), request::kReadByte);
    // The adapter failed: the addresses after this one would fail the same way.
    if (r.status == ReplyStatus::AdapterError) {
      listed.adapterFailed = true;
      break;
    }
    if (!r.valid()) continue;
    logByte(s.console, a, r.reply[0]);
    listed.bytes[a] = r.reply[0];
  }
  return listed;
}

bool readEepromImage(Session& s) {
  s.console.clear();
  s.link.EnsureAdapterOpen();
  if (!s.link.isOpen()) return false;
  discardWaitingBytes(s);
  const ExchangeResult r = s.exchange(commandFrame(command::kEepromImage), request::kEepromImage);
  if (r.valid()) {
    for (int a = 0; a < kEepromImageLength; ++a) logByte(s.console, a, r.reply[static_cast<std::size_t>(a)]);
    return true;
  }
  s.console.append(kSeparatorLine);
  s.console.append(tr("Keine oder falsche Antwort vom Gerät !!!"));
  return false;
}

}  // namespace navk
