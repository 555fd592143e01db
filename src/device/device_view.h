#pragma once

#include <string>

#include "device/parameter_block.h"
#include "device/read_all_reply.h"
#include "link/identity.h"

namespace navk {

// Operations that disable their own starting control while they run.
enum class Operation { Read, VersionQuery, Recalibrate, Send };

// Which of the version labels fall back to their question-mark texts.
struct VersionReset {
  bool firmware = false;  // "V?.?"
  bool required = false;  // "V?.?"
  bool hardwareId = false;  // "HW?"
};

// What the device operations ask of whoever presents them. The window
// implements it with its controls; the command-line tool and tests with
// plain state. Every hook has a harmless default.
class DeviceView {
 public:
  virtual ~DeviceView() = default;

  virtual void setWindowEnabled(bool) {}
  // Lets pending window messages run once (to repaint a disabled button).
  virtual void processEvents() {}
  virtual void setBusy(Operation, bool) {}

  // The parameter block shown in the editors and taken back from them. Showing
  // may correct the block (an out-of-range cycle count). Taking fails when an
  // editor holds no number; the error has been shown then.
  virtual void showBlock(ParameterBlock&) {}
  virtual bool takeBlock(ParameterBlock&) { return true; }

  virtual void showIdentity(const Identity&) {}
  virtual void resetVersion(const VersionReset&) {}
  virtual void showCatalogueLine(const std::string&) {}

  virtual void connected() {}
  virtual void disconnected() {}

  // Read-all.
  virtual void showLiveValues(const LiveValues&) {}
  virtual void setComment(const std::string&) {}
  virtual void setSendEnabled(bool) {}
  // Continuous polling: whether it is on, re-arming its timer after a valid
  // read, and stopping it after a failed one.
  virtual bool pollingActive() const { return false; }
  virtual void rearmPolling() {}
  virtual void stopPolling() {}

  // Send-all progress.
  virtual void showProgress(int maximum) { (void)maximum; }
  virtual void setProgress(int position) { (void)position; }
  virtual void hideProgress() {}
};

}  // namespace navk
