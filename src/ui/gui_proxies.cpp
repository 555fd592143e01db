#include "ui/gui_proxies.h"

namespace navk::ui {

void GuiConsole::append(const std::string& line) {
  gui_.post([&t = target_, line] { t.append(line); });
}
void GuiConsole::clear() {
  gui_.post([&t = target_] { t.clear(); });
}

bool GuiDialogs::askYesNo(const std::string& text) {
  return gui_.ask([&] { return target_.askYesNo(text); });
}
void GuiDialogs::info(const std::string& text) {
  gui_.ask([&] { target_.info(text); });
}
void GuiDialogs::error(const std::string& text) {
  gui_.ask([&] { target_.error(text); });
}
std::optional<std::string> GuiDialogs::openFile(const FileDialogRequest& request) {
  return gui_.ask([&] { return target_.openFile(request); });
}
std::optional<std::string> GuiDialogs::saveFile(const FileDialogRequest& request) {
  return gui_.ask([&] { return target_.saveFile(request); });
}
void GuiDialogs::beep(BeepKind kind) {
  gui_.post([&t = target_, kind] { t.beep(kind); });
}

void GuiDeviceView::setWindowEnabled(bool enabled) {
  gui_.post([&t = target_, enabled] { t.setWindowEnabled(enabled); });
}
void GuiDeviceView::setBusy(Operation op, bool busy) {
  gui_.post([&t = target_, op, busy] { t.setBusy(op, busy); });
}
// The block is the session's: the worker waits while the window shows or
// takes it, so only one thread touches it at a time.
void GuiDeviceView::showBlock(ParameterBlock& block) {
  gui_.ask([&] { target_.showBlock(block); });
}
bool GuiDeviceView::takeBlock(ParameterBlock& block) {
  return gui_.ask([&] { return target_.takeBlock(block); });
}
void GuiDeviceView::showIdentity(const Identity& id) {
  gui_.post([&t = target_, id] { t.showIdentity(id); });
}
void GuiDeviceView::resetVersion(const VersionReset& reset) {
  gui_.post([&t = target_, reset] { t.resetVersion(reset); });
}
void GuiDeviceView::showCatalogueLine(const std::string& line) {
  gui_.post([&t = target_, line] { t.showCatalogueLine(line); });
}
void GuiDeviceView::connected() {
  gui_.post([&t = target_] { t.connected(); });
}
void GuiDeviceView::disconnected() {
  gui_.post([&t = target_] { t.disconnected(); });
}
void GuiDeviceView::showLiveValues(const LiveValues& values) {
  gui_.post([&t = target_, values] { t.showLiveValues(values); });
}
void GuiDeviceView::setComment(const std::string& text) {
  gui_.post([&t = target_, text] { t.setComment(text); });
}
void GuiDeviceView::setSendEnabled(bool enabled) {
  gui_.post([&t = target_, enabled] { t.setSendEnabled(enabled); });
}
bool GuiDeviceView::pollingActive() const {
  return gui_.ask([&] { return target_.pollingActive(); });
}
void GuiDeviceView::rearmPolling() {
  gui_.post([&t = target_] { t.rearmPolling(); });
}
void GuiDeviceView::stopPolling() {
  gui_.post([&t = target_] { t.stopPolling(); });
}
void GuiDeviceView::showProgress(int maximum) {
  gui_.post([&t = target_, maximum] { t.showProgress(maximum); });
}
void GuiDeviceView::setProgress(int position) {
  gui_.post([&t = target_, position] { t.setProgress(position); });
}
void GuiDeviceView::hideProgress() {
  gui_.post([&t = target_] { t.hideProgress(); });
}

void GuiUpdateView::transferStarted(int blocks) {
  gui_.post([&t = target_, blocks] { t.transferStarted(blocks); });
}
void GuiUpdateView::blockStarting(int index) {
  gui_.post([&t = target_, index] { t.blockStarting(index); });
}
void GuiUpdateView::transferSucceeded() {
  gui_.post([&t = target_] { t.transferSucceeded(); });
}
void GuiUpdateView::transferEnded() {
  gui_.post([&t = target_] { t.transferEnded(); });
}
void GuiUpdateView::updateStarted() {
  gui_.post([&t = target_] { t.updateStarted(); });
}
void GuiUpdateView::fileChosen() {
  gui_.post([&t = target_] { t.fileChosen(); });
}
void GuiUpdateView::updateEnded() {
  gui_.post([&t = target_] { t.updateEnded(); });
}

void GuiIdProgrammingView::setSendIdEnabled(bool enabled) {
  gui_.post([&t = target_, enabled] { t.setSendIdEnabled(enabled); });
}
void GuiIdProgrammingView::showHardwareId(unsigned id) {
  gui_.post([&t = target_, id] { t.showHardwareId(id); });
}
void GuiIdProgrammingView::showCatalogueLine(const std::string& line) {
  gui_.post([&t = target_, line] { t.showCatalogueLine(line); });
}
void GuiIdProgrammingView::showTempFactor(int tk) {
  gui_.post([&t = target_, tk] { t.showTempFactor(tk); });
}

}  // namespace navk::ui
