#pragma once

namespace navk {

// What the bootloader transfer asks of whoever presents it. The window moves
// its progress bar and flashes its warning label; the command-line tool and
// tests keep plain state. Every hook does nothing unless overridden.
class TransferView {
 public:
  virtual ~TransferView() = default;

  // The handshake succeeded: progress from 0 to `blocks`, shown, bar red.
  virtual void transferStarted(int blocks) { (void)blocks; }
  // Before every attempt at a block (a repeated block comes again): progress
  // position `index`, and the warning label flashes lime green for odd and
  // yellow for even block numbers.
  virtual void blockStarting(int index) { (void)index; }
  // Every block was accepted at its first attempt: the device now runs its
  // new firmware and has to be connected again, so the adapter group loses
  // its connected colour as at a disconnect.
  virtual void transferSucceeded() {}
  // The end command went out (whatever the verdict): progress hidden, bar
  // blue. An aborted transfer never gets here; its red bar stays in view.
  virtual void transferEnded() {}
};

// What the whole update command asks of the window around the transfer.
class UpdateView : public TransferView {
 public:
  // Before anything is sent: the update button hidden, the "do not unplug"
  // label shown, the main window disabled.
  virtual void updateStarted() {}
  // A firmware file was chosen: the device buttons (read, polling, send,
  // send ID, update, version) disabled until the next connect, the console
  // background yellow.
  virtual void fileChosen() {}
  // Last step on every path after updateStarted: the label hidden, the update
  // button shown, the console background back to the window colour, the main
  // window enabled.
  virtual void updateEnded() {}
};

}  // namespace navk
