#include "device/device_operations.h"
#include "platform/i18n.h"

namespace navk {

std::optional<Identity> DeviceOperations::versionQuery() {
  view_.setBusy(Operation::VersionQuery, true);
  view_.processEvents();
  s_.link.EnsureAdapterOpen();
  // Without an adapter the button stays disabled until the next connect.
  if (!s_.link.isOpen()) return std::nullopt;

  std::optional<Identity> answered;
  const ExchangeResult r = ask(commandFrame(command::kVersion), request::kVersion);
  if (r.valid()) {
    const Identity id = identityFromBytes(r.reply);
    answered = id;
    view_.showIdentity(id);
    s_.console.append(NAVK_TRF("Gerät V%d.%d", id.firmwareVersion / 10, id.firmwareVersion % 10));
    if (id.requiredVersion == kCompatibleRequiredVersion) {
      s_.console.append(NAVK_TRF("Manager-Software V%d.%d ist kompatibel", kVersionMajor, kVersionMinor));
    } else {
      s_.console.append(NAVK_TRF("Falsche Manager-Software Version, benötige V%d.%dx !!!", id.requiredVersion / 10,
                                 id.requiredVersion % 10));
    }
  } else if (r.status == ReplyStatus::ChecksumWrong) {
    s_.console.append(kSeparatorLine);
    s_.console.append(tr("FEHLER IN DER DATENÜBERTRAGUNG !!!"));
    view_.resetVersion({.firmware = true, .required = true, .hardwareId = true});
    s_.dialogs.beep(BeepKind::Exclamation);
  } else {
    s_.console.append(kSeparatorLine);
    s_.console.append(tr("Keine oder falsche Antwort vom Gerät !!!"));
    view_.resetVersion({.firmware = true, .required = true, .hardwareId = false});
  }
  view_.setBusy(Operation::VersionQuery, false);
  return answered;
}

std::optional<std::uint8_t> DeviceOperations::infoQuery() {
  s_.console.clear();
  // The info query uses whatever handle is open; it opens nothing itself.
  const ExchangeResult r = ask(readByteFrame(0xFF), request::kInfo);
  if (!r.valid()) return std::nullopt;
  s_.console.append(NAVK_TRF("Update: %d", r.reply[0]));
  return r.reply[0];
}

bool DeviceOperations::recalibrate() {
  view_.setBusy(Operation::Recalibrate, true);
  view_.processEvents();
  s_.link.EnsureAdapterOpen();
  // Without an adapter the button stays disabled until the next connect.
  if (!s_.link.isOpen()) return false;
  if (ask(commandFrame(command::kRecalibrate), request::kRecalibrate).status == ReplyStatus::AdapterError) {
    // The command did not go out: nothing was measured, and the read-all
    // that would show it is reported as failed.
    reportReadFailure();
    view_.setBusy(Operation::Recalibrate, false);
    return false;
  }
  s_.clock.sleepMs(kAfterRecalibrateMs);
  s_.read.quietRead = true;
  const bool read = readAll();
  view_.setBusy(Operation::Recalibrate, false);
  return read;
}

}  // namespace navk
