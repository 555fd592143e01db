#include "identity/id_programming.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "identity/catalogue.h"
#include "platform/i18n.h"

namespace navk {

namespace {

constexpr int kHighestHardwareId = 65535;

void listByte(Session& s, int address, int value) {
  if (s.flags.verboseOutput) s.console.append(strprintf("Adr:%d -> 0x%02X (%d)", address, value, value));
}

// A whole decimal number, as the operator typed it; nothing else.
std::optional<long long> wholeNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str() || *end != '\0' || value < INT_MIN || value > INT_MAX) return std::nullopt;
  return value;
}

}  // namespace

ByteWriteResult writeAndReadBack(Session& s, std::uint8_t address, std::uint8_t value) {
  ByteWriteResult result;
  s.link.EnsureAdapterOpen();
  if (!s.link.isOpen()) return result;
  const auto frame = writeByteFrame(address, value);
  if (!frame) return result;
  if (s.exchange(*frame, request::kWriteByte).status == ReplyStatus::AdapterError) {
    result.check = ByteCheck::AdapterFailed;
    return result;
  }
  listByte(s, address, value);
  if (stopRequested(s.stop)) {
    result.check = ByteCheck::Stopped;
    return result;
  }
  s.clock.sleepMs(kWriteSettleMs);
  const ExchangeResult r = s.exchange(readByteFrame(address), request::kReadByte);
  if (!r.valid()) {
    result.check = r.status == ReplyStatus::AdapterError ? ByteCheck::AdapterFailed : ByteCheck::NoAnswer;
    return result;
  }
  listByte(s, address, r.reply[0]);
  result.readBack = r.reply[0];
  result.check = r.reply[0] == value ? ByteCheck::Verified : ByteCheck::Differs;
  return result;
}

int verifiedByteWrite(Session& s, std::uint8_t address, std::uint8_t value) {
  const ByteWriteResult r = writeAndReadBack(s, address, value);
  return r.verified() ? *r.readBack : -1;
}

bool catalogueTkUsable(int tk) {
  const ParameterInfo& byte = kParameters[addr::kTempKompFaktor];
  return tk == kNoTk || (tk >= byte.min && tk <= byte.max);
}

IdResult programIdentity(Session& s, IdProgrammingView& view, const std::string& idText,
                         const std::string& cataloguePath) {
  IdResult result;
  if (!s.dialogs.askYesNo(tr("ACHTUNG:\nSoll die eingetragene ID übertragen werden ?\n"))) return result;
  const std::optional<long long> id = wholeNumber(idText);
  if (!id) {
    s.dialogs.error(NAVK_TRF("'%s' ist kein gültiger Integerwert", idText.c_str()));
    result.outcome = IdOutcome::NotANumber;
    return result;
  }
  if (*id < 0 || *id > kHighestHardwareId) {
    s.dialogs.info(tr("FEHLER:\nDie eingetragene ID ist falsch!\n\n(Bereich 0-65535)\n"));
    result.outcome = IdOutcome::OutOfRange;
    return result;
  }
  if (cataloguePath.empty()) {
    s.dialogs.info(tr("FEHLER:\nKein Pfad für die ID-Datei eingetragen !!!\n"));
    result.outcome = IdOutcome::NoCatalogue;
    return result;
  }

  CatalogueInfo info;
  InputFile catalogue;
  const int found = lookupCatalogue(cataloguePath, static_cast<unsigned>(*id), info, &catalogue);
  s.console.clear();
  if (found != kCatalogueFound) {
    if (catalogue.isWrongKind()) s.console.append(inputProblemText(cataloguePath, catalogue));
    view.showCatalogueLine(idNotFoundText());
    s.console.append(idNotFoundText());
    result.outcome = IdOutcome::NotInCatalogue;
    return result;
  }
  if (!catalogueTkUsable(info.tk)) {
    // Written modulo 256, 300 would put 44 into the device while the window
    // showed 255.
    const ParameterInfo& byte = kParameters[addr::kTempKompFaktor];
    s.dialogs.info(NAVK_TRF("FEHLER:\nDer TK %d der ID %d in der ID-Datei ist falsch!\n\n(Bereich %d-%d)\n", info.tk,
                            static_cast<int>(*id), byte.min, byte.max));
    result.outcome = IdOutcome::BadTk;
    return result;
  }

  result.outcome = IdOutcome::Written;
  view.setSendIdEnabled(false);
  // Once the adapter has failed or a stop was asked for, nothing more is
  // written; what was not written counts as not verified.
  bool adapterFailed = false;
  const auto write = [&](std::uint8_t address, std::uint8_t value) {
    if (adapterFailed || result.stopped) return false;
    if (stopRequested(s.stop)) {
      result.stopped = true;
      return false;
    }
    const ByteWriteResult r = writeAndReadBack(s, address, value);
    adapterFailed = r.check == ByteCheck::AdapterFailed;
    result.stopped = r.check == ByteCheck::Stopped;
    if (r.check != ByteCheck::Verified && r.check != ByteCheck::Differs && !result.stopped) result.unanswered = true;
    return r.verified();
  };
  const auto high = static_cast<std::uint8_t>(*id / 256);
  const auto low = static_cast<std::uint8_t>(*id % 256);
  const bool highOk = write(addr::kHardwareIdHigh, high);
  const bool lowOk = write(addr::kHardwareIdLow, low);
  result.idVerified = highOk && lowOk;
  if (result.idVerified) {
    s.console.append(tr("Die ID wurde richtig übertragen."));
    view.showHardwareId(static_cast<unsigned>(*id));
  } else {
    s.console.append(tr("Die ID wurde nicht oder falsch übertragen!!!"));
  }
  view.showCatalogueLine(catalogueSummaryLine(found, info));

  if (info.tk != kNoTk) {
    const auto tk = static_cast<std::uint8_t>(info.tk & 0xFF);
    result.tkVerified = write(addr::kTempKompFaktor, tk);
    if (*result.tkVerified) {
      s.console.append(tr("Temperatur TK wurde richtig übertragen."));
      view.showTempFactor(info.tk);
    } else {
      s.console.append(tr("Temperatur TK wurde nicht oder falsch übertragen!!!"));
    }
  }
  view.setSendIdEnabled(true);
  return result;
}

std::string connectCatalogueLine(const std::string& cataloguePath, unsigned hardwareId, Console& console) {
  CatalogueInfo info;
  InputFile catalogue;
  const int found = lookupCatalogue(cataloguePath, hardwareId, info, &catalogue);
  const std::string line = catalogueSummaryLine(found, info);
  if (catalogue.isWrongKind()) console.append(inputProblemText(cataloguePath, catalogue));
  if (found != kCatalogueFound) console.append(line);
  return line;
}

}  // namespace navk
