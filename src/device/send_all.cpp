#include "device/device_operations.h"
#include "platform/i18n.h"

namespace navk {

bool DeviceOperations::sendAll() {
  if (s_.flags.warningsEnabled && !s_.dialogs.askYesNo(tr("ACHTUNG:\nSollen alle Einstellungen übertragen werden ?\n"))) {
    return false;
  }
  s_.link.EnsureAdapterOpen();

  int failed = 0;
  bool done = false;
  while (!done && failed < kSendAllRounds) {
    s_.console.clear();
    s_.console.append(tr("Übertrage die Einstellungen..."));
    view_.setBusy(Operation::Send, true);
    view_.showProgress(kParameterCount - 1);
    if (!view_.takeBlock(s_.block)) {
      // An editor holds no number: nothing is sent, and the button and the
      // progress bar go back to rest instead of staying half-way.
      view_.hideProgress();
      view_.setBusy(Operation::Send, false);
      return false;
    }
    // An adapter that refuses a write or an echo read ends the transfer: the
    // block did not go out, and repeating it would fail the same way.
    if (!writeBlock()) break;
    s_.clock.sleepMs(kAfterSendAllMs);
    s_.console.append(tr("Prüfe die Übertragung..."));
    s_.read.quietRead = true;
    s_.read.checkOnlyRead = true;
    readAll();
    if (!s_.read.readSucceeded) {
      if (lastAnswer_.status == ReplyStatus::AdapterError) break;
      ++failed;
      continue;
    }
    done = true;
    if (s_.flags.verboseOutput) {
      s_.console.clear();
      for (int a = 0; a < kParameterCount; ++a) {
        s_.console.append(strprintf("Send:%d - Read:%d", s_.block[a], s_.receive[a]));
      }
    }
  }

  if (!done) {
    s_.console.append(tr("Fehler beim Auslesen der Einstellungen!"));
  } else {
    s_.console.append(tr("Die Einstellungen wurden übertragen!"));
    s_.read.quietRead = true;
    readAll();
  }
  view_.hideProgress();
  view_.setBusy(Operation::Send, false);
  return done;
}

bool DeviceOperations::writeBlock() {
  for (int a = 0; a < kParameterCount; ++a) {
    // The echo read paces the transfer; there is no other pause.
    const Frame frame = *writeByteFrame(static_cast<std::uint8_t>(a), s_.block[static_cast<std::size_t>(a)]);
    if (s_.exchange(frame, request::kWriteByte).status == ReplyStatus::AdapterError) return false;
    view_.setProgress(a);
  }
  return true;
}

}  // namespace navk
