#pragma once

#include "common/console.h"
#include "common/dialogs.h"
#include "device/device_view.h"
#include "identity/id_programming.h"
#include "ui/gui_thread.h"
#include "update/update_view.h"

namespace navk::ui {

// What the operations call on their worker, passed on to the window's thread:
// queued where nothing comes back, blocking-queued where an answer does.

class GuiConsole : public Console {
 public:
  GuiConsole(const GuiThread& gui, Console& target) : gui_(gui), target_(target) {}
  void append(const std::string& line) override;
  void clear() override;

 private:
  const GuiThread& gui_;
  Console& target_;
};

class GuiDialogs : public Dialogs {
 public:
  GuiDialogs(const GuiThread& gui, Dialogs& target) : gui_(gui), target_(target) {}
  bool askYesNo(const std::string& text) override;
  void info(const std::string& text) override;
  void error(const std::string& text) override;
  std::optional<std::string> openFile(const FileDialogRequest& request) override;
  std::optional<std::string> saveFile(const FileDialogRequest& request) override;
  void beep(BeepKind kind) override;

 private:
  const GuiThread& gui_;
  Dialogs& target_;
};

class GuiDeviceView : public DeviceView {
 public:
  GuiDeviceView(const GuiThread& gui, DeviceView& target) : gui_(gui), target_(target) {}

  void setWindowEnabled(bool enabled) override;
  // Nothing to do: the window's thread handles its events all along.
  void processEvents() override {}
  void setBusy(Operation op, bool busy) override;
  void showBlock(ParameterBlock& block) override;
  bool takeBlock(ParameterBlock& block) override;
  void showIdentity(const Identity& id) override;
  void resetVersion(const VersionReset& reset) override;
  void showCatalogueLine(const std::string& line) override;
  void connected() override;
  void disconnected() override;
  void showLiveValues(const LiveValues& values) override;
  void setComment(const std::string& text) override;
  void setSendEnabled(bool enabled) override;
  bool pollingActive() const override;
  void rearmPolling() override;
  void stopPolling() override;
  void showProgress(int maximum) override;
  void setProgress(int position) override;
  void hideProgress() override;

 private:
  const GuiThread& gui_;
  DeviceView& target_;
};

class GuiUpdateView : public UpdateView {
 public:
  GuiUpdateView(const GuiThread& gui, UpdateView& target) : gui_(gui), target_(target) {}
  void transferStarted(int blocks) override;
  void blockStarting(int index) override;
  void transferSucceeded() override;
  void transferEnded() override;
  void updateStarted() override;
  void fileChosen() override;
  void updateEnded() override;

 private:
  const GuiThread& gui_;
  UpdateView& target_;
};

class GuiIdProgrammingView : public IdProgrammingView {
 public:
  GuiIdProgrammingView(const GuiThread& gui, IdProgrammingView& target) : gui_(gui), target_(target) {}
  void setSendIdEnabled(bool enabled) override;
  void showHardwareId(unsigned id) override;
  void showCatalogueLine(const std::string& line) override;
  void showTempFactor(int tk) override;

 private:
  const GuiThread& gui_;
  IdProgrammingView& target_;
};

}  // namespace navk::ui
