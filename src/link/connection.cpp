#include "link/connection.h"

#include <array>

#include "link/exchange.h"
#include "platform/i18n.h"

namespace navk {

void restartIntoSetupMode(AdapterAccess& link, AdapterHandle h) {
  link.SetCbusPins(h, kCbusAllOutputs, kCbus3Low);
  link.SetCbusPins(h, kCbusAllOutputs, kCbus2Low);
  link.clock().sleepMs(kRestartHoldMs);
  link.SetCbusPins(h, kCbusAllOutputs, kCbus3High);
  link.SetCbusPins(h, kCbusAllOutputs, kCbus2High);
  link.clock().sleepMs(kModeSettleMs);
  link.SetCbusPins(h, kCbusAllOutputs, kCbus3Low);
}

void restartIntoOperatingMode(AdapterAccess& link, AdapterHandle h) {
  link.SetCbusPins(h, kCbusAllOutputs, kCbus3Low);
  link.SetCbusPins(h, kCbusAllOutputs, kCbus2Low);
  link.clock().sleepMs(kRestartHoldMs);
  link.SetCbusPins(h, kCbusAllOutputs, kCbus2High);
}

ConnectResult connectDevice(AdapterAccess& link, Console& console, bool verbose,
                            const WindowEnabler& setWindowEnabled) {
  ConnectResult result;
  link.EnsureAdapterOpen();
  if (!link.isOpen()) return result;
  const AdapterHandle h = link.handle();

  if (setWindowEnabled) setWindowEnabled(false);
  restartIntoSetupMode(link, h);
  link.PurgeAdapter(h);
  if (setWindowEnabled) setWindowEnabled(true);
  link.clock().sleepMs(kBeforeConnectMs);

  // Connect reads into a small buffer of its own, not the receive buffer.
  ReceiveBuffer buffer{};
  const ExchangeResult reply = exchange(link, h, commandFrame(command::kConnect), request::kConnect, buffer);
  if (reply.received < kIdentityReplyLength) {
    console.append(tr("NICHT verbunden(1) !"));
    result.status = ConnectStatus::NoReply;
    return result;
  }
  if (verbose) {
    console.clear();
    for (int i = 0; i < 4; ++i) console.append(strprintf("#%d -> 0x%02X (%d)", i, buffer[i], buffer[i]));
  }
  if (reply.status != ReplyStatus::Valid) {
    console.append(tr("NICHT verbunden(2) !"));
    result.status = ConnectStatus::ChecksumWrong;
    return result;
  }
  result.identity = identityFromBytes(reply.reply);
  console.append(NAVK_TRF("Mit Gerät verbunden. ID: %d", static_cast<int>(result.identity.hardwareId)));
  result.status = ConnectStatus::Connected;
  return result;
}

bool disconnectDevice(AdapterAccess& link, const WindowEnabler& setWindowEnabled) {
  link.EnsureAdapterOpen();
  if (!link.isOpen()) return false;
  if (setWindowEnabled) setWindowEnabled(false);
  restartIntoOperatingMode(link, link.handle());
  return true;
}

}  // namespace navk
