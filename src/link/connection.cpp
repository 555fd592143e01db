#include "link/connection.h"

#include <array>

#include "link/exchange.h"
#include "platform/i18n.h"

namespace navk {

namespace {
bool pins(AdapterAccess& link, AdapterHandle h, std::uint8_t select) {
  return link.SetCbusPins(h, kCbusAllOutputs, select) == 0;
}
}  // namespace

bool restartIntoSetupMode(AdapterAccess& link, AdapterHandle h) {
  if (!pins(link, h, kCbus3Low) || !pins(link, h, kCbus2Low)) return false;
  link.clock().sleepMs(kRestartHoldMs);
  if (!pins(link, h, kCbus3High) || !pins(link, h, kCbus2High)) return false;
  link.clock().sleepMs(kModeSettleMs);
  return pins(link, h, kCbus3Low);
}

bool restartIntoOperatingMode(AdapterAccess& link, AdapterHandle h) {
  if (!pins(link, h, kCbus3Low) || !pins(link, h, kCbus2Low)) return false;
  link.clock().sleepMs(kRestartHoldMs);
  return pins(link, h, kCbus2High);
}

bool enterSetupMode(AdapterAccess& link, AdapterHandle h, const WindowEnabler& setWindowEnabled) {
  if (setWindowEnabled) setWindowEnabled(false);
  const bool restarted = restartIntoSetupMode(link, h);
  if (restarted) link.PurgeAdapter(h);
  if (setWindowEnabled) setWindowEnabled(true);
  if (restarted) link.clock().sleepMs(kBeforeConnectMs);
  return restarted;
}

ConnectResult connectDevice(AdapterAccess& link, Console& console, bool verbose,
                            const WindowEnabler& setWindowEnabled) {
  ConnectResult result;
  link.EnsureAdapterOpen();
  if (!link.isOpen()) return result;
  const AdapterHandle h = link.handle();

  if (!enterSetupMode(link, h, setWindowEnabled)) {
    console.append(tr("NICHT verbunden(1) !"));
    result.status = ConnectStatus::AdapterFailed;
    result.received = -1;
    return result;
  }

  // Connect reads into a small buffer of its own, not the receive buffer.
  ReceiveBuffer buffer{};
  const ExchangeResult reply = exchange(link, h, commandFrame(command::kConnect), request::kConnect, buffer);
  result.received = reply.received;
  if (reply.received < kIdentityReplyLength) {
    console.append(tr("NICHT verbunden(1) !"));
    result.status = reply.status == ReplyStatus::AdapterError ? ConnectStatus::AdapterFailed : ConnectStatus::NoReply;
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

DisconnectStatus disconnectDevice(AdapterAccess& link, const WindowEnabler& setWindowEnabled) {
  link.EnsureAdapterOpen();
  if (!link.isOpen()) return DisconnectStatus::NoAdapter;
  if (setWindowEnabled) setWindowEnabled(false);
  return restartIntoOperatingMode(link, link.handle()) ? DisconnectStatus::Restarted
                                                        : DisconnectStatus::AdapterFailed;
}

}  // namespace navk
