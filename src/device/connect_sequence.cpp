#include "device/device_operations.h"
#include "link/connection.h"
#include "platform/i18n.h"

namespace navk {

bool DeviceOperations::connect() {
  const ConnectResult r = connectDevice(s_.link, s_.console, s_.flags.verboseOutput,
                                        [this](bool enabled) { view_.setWindowEnabled(enabled); });
  if (r.status != ConnectStatus::Connected) return false;
  if (s_.flags.extendedMode && lookup_) lookup_(r.identity.hardwareId);
  view_.showIdentity(r.identity);
  view_.connected();

  s_.clock.sleepMs(kAfterConnectReadMs);
  s_.read.quietRead = true;
  readAll();
  s_.clock.sleepMs(kAfterConnectVersionMs);
  versionQuery();
  return true;
}

bool DeviceOperations::disconnect() {
  if (!disconnectDevice(s_.link, [this](bool enabled) { view_.setWindowEnabled(enabled); })) return false;
  view_.disconnected();
  s_.console.append(tr("Verbindung getrennt, Gerät im Betriebsmodus !"));
  view_.setWindowEnabled(true);
  return true;
}

}  // namespace navk
