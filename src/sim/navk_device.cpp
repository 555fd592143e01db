/*
 * Simulates the device's side of the line: pin edges and incoming bytes drive a mode machine that
 * can answer over the LineOutput. onPins watches the restart line. A falling edge enters Reset. A
 * rising edge after at least kMinRestartHold restarts into setup or operating mode, or into the
 * bootloader when the firmware is invalid. onByte drops bytes in Reset or during boot. In
 * Bootloader it feeds them to the block receiver, in Setup to the frame receiver, and Operating
 * ignores them. busyUntil_ pushes each frame or block behind earlier EEPROM or program work. Every
 * state change is saved through persist when a state path is set.
 */
#include "sim/navk_device.h"

#include <algorithm>
#include <cstdio>

#include "sim/device_timing.h"
#include "sim/sim_line.h"

namespace navk::sim {

namespace {

// Both receivers get this gap, kResyncGapBytes byte times at the device's baud rate.
Clock::Duration resyncGap() { return kResyncGapBytes * byteTime(kDeviceBaud); }

// Splits the version byte into tens and units: 23 gives "V2.3".
std::string versionText(std::uint8_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "V%d.%d", v / 10, v % 10);
  return text;
}

}  // namespace

// Starts from the factory state; without a high restart line at power-on the device waits in
// Reset.
NavkDevice::NavkDevice(const DeviceConfig& config, std::uint8_t initialPins)
    : state_(factoryState(config.firmwareVersion, config.hardwareId, config.updateByte)),
      statePath_(config.statePath),
      requiredManager_(config.requiredManager),
      faults_(config.faults),
      live_(config.seed),
      pins_(initialPins),
      frames_(resyncGap()),
      blocks_(resyncGap(), kBootloaderIdle) {
  // Power-on: the device runs its firmware, which measures; only a restart
  // through the pins brings it into setup mode.
  mode_ = (pins_ & kRestartLine) ? Mode::Operating : Mode::Reset;
  // Without this, calibration_ keeps its default pots of 128 and zero references until the first
  // restart.
  recalibrate(Clock::TimePoint{0}, false);
}

// Returns empty both when no path is set and when the load neither loaded nor failed.
std::string NavkDevice::loadPersistedState() {
  if (statePath_.empty()) return {};
  const LoadResult result = loadState(statePath_, state_);
  if (result.outcome == LoadOutcome::Bad) return result.error;
  if (result.outcome == LoadOutcome::Loaded) {
    // A loaded image with broken firmware turns an operating device into a waiting bootloader; a
    // device in Reset finds out at its restart.
    if (!state_.firmwareValid && mode_ == Mode::Operating) mode_ = Mode::Bootloader;
    // The loaded memory may change the config byte and the stored pots, so the calibration is
    // redone.
    recalibrate(Clock::TimePoint{0}, false);
  }
  return {};
}

void NavkDevice::setFirmwareVersion(std::uint8_t version) {
  state_.firmwareVersion = version;
  // Keeps the program image's tag equal to the version, the tag finishUpdate reads back after an
  // update.
  writeVersionTag(state_.program, version);
  persist();
}

void NavkDevice::setHardwareId(std::uint16_t id) {
  state_.setHardwareId(id);
  persist();
}

Identity NavkDevice::identity() const { return {state_.firmwareVersion, state_.hardwareId(), requiredManager_}; }

void NavkDevice::note(Clock::TimePoint at, const std::string& text) {
  if (noteSink_) noteSink_(at, "device: " + text);
}

// saveError_ is overwritten on every save; notes use now_ because callers pass no time.
void NavkDevice::persist() {
  if (statePath_.empty()) return;
  saveError_ = saveState(statePath_, state_);
  if (!saveError_.empty()) note(now_, "state not saved: " + saveError_);
}

void NavkDevice::recalibrate(Clock::TimePoint at, bool measurePots) {
  // With the internal reference the device trusts its stored pot values and
  // does not measure them at start; a recalibration request always measures.
  const bool internalReference = state_.memory[param::kConfig] & config_bit::kInternalReference;
  std::array<std::uint8_t, 3> stored{};
  // The stored pot values sit at param::kPots to kPots + 2 of the memory.
  for (std::size_t k = 0; k < 3; ++k) stored[k] = state_.memory[param::kPots + k];
  calibration_ = live_.calibrate(at, internalReference && !measurePots ? &stored : nullptr);
}

void NavkDevice::onPins(std::uint8_t levels, Clock::TimePoint at, LineOutput& out) {
  now_ = at;
  const bool wasUp = pins_ & kRestartLine;
  const bool isUp = levels & kRestartLine;
  pins_ = levels;
  // Falling edge: remember the mode so that a dip shorter than kMinRestartHold can return to it.
  if (wasUp && !isUp) {
    modeBeforeReset_ = mode_;
    resetSince_ = at;
    mode_ = Mode::Reset;
    note(at, "held in reset");
  } else if (!wasUp && isUp) {
    // Example: a rise 1 ms after the fall, with a longer kMinRestartHold, restores the old mode
    // and leaves both receivers as they were.
    if (at - resetSince_ < kMinRestartHold) {
      mode_ = modeBeforeReset_;
      note(at, "restart line low for only " + std::to_string(toMs(at - resetSince_)) + " ms: no restart");
      return;
    }
    // The mode line's level at the moment of the rise picks setup mode.
    restart(levels & kModeLine, at, out);
  }
}

void NavkDevice::restart(bool setupMode, Clock::TimePoint at, LineOutput& out) {
  // A starting UART may put a few bytes of rubbish on the line: whatever the
  // host reads next begins with them unless it discards its queue first.
  if (faults_.bootNoise) out.send(kBootNoise, at + kBootNoiseDelay);
  bootDoneAt_ = at + kBootTime;
  // Bytes before bootDoneAt_ are dropped by onByte, and the first frame is handled no earlier than
  // the end of the boot.
  busyUntil_ = bootDoneAt_;
  // Partial bytes from before the restart must not join the first new frame or block.
  frames_.reset();
  blocks_.reset();
  programmedThisRun_ = false;
  if (!state_.firmwareValid) {
    // Half-flashed: only the bootloader is left to run.
    mode_ = Mode::Bootloader;
    note(at, "restart: firmware incomplete, bootloader waits");
    return;
  }
  mode_ = setupMode ? Mode::Setup : Mode::Operating;
  // Calibrates at the end of the boot, when the firmware would start measuring.
  recalibrate(bootDoneAt_, false);
  note(at, std::string("restart into ") + (setupMode ? "setup" : "operating") + " mode");
}

void NavkDevice::onByte(std::uint8_t byte, Clock::TimePoint at, LineOutput& out) {
  now_ = at;
  if (mode_ == Mode::Reset || at < bootDoneAt_) return;
  if (mode_ == Mode::Bootloader) {
    handleBootloaderByte(byte, at, out);
    return;
  }
  if (mode_ != Mode::Setup) return;
  // The call happens now, but the frame counts as handled no earlier than busyUntil_, so replies
  // queue behind earlier writes.
  if (const auto frame = frames_.push(byte, at)) handleFrame(*frame, std::max(at, busyUntil_), out);
}

void NavkDevice::handleFrame(const Frame& frame, Clock::TimePoint at, LineOutput& out) {
  // Writable addresses get no reply; the write time is charged even when the writesIgnored fault
  // drops the write.
  if (frame.address <= kHighestWritableAddress) {
    if (!faults_.writesIgnored) {
      state_.memory[frame.address] = frame.value;
      persist();
    }
    busyUntil_ = at + kEepromWriteTime;
    return;
  }
  // Stores the requested address in the read register and answers its value twice; the
  // readPairDiffers fault makes the second byte one larger, 255 wrapping to 0.
  if (frame.address == kReadByteRegister) {
    state_.memory[kReadRegisterAddress] = frame.value;
    const std::uint8_t value = state_.memory[frame.value];
    const std::uint8_t pair[2] = {value, static_cast<std::uint8_t>(faults_.readPairDiffers ? value + 1 : value)};
    reply(pair, at, out);
    return;
  }
  // Any other address carries a command code in its value byte.
  handleCommand(frame.value, at, out);
}

void NavkDevice::handleCommand(std::uint8_t code, Clock::TimePoint at, LineOutput& out) {
  switch (code) {
    case command::kConnect:
    case command::kVersion: {
      auto r = identityReply(identity());
      // The fault bumps the last byte of the reply.
      if (faults_.checksumOff) ++r.back();
      reply(r, at, out);
      break;
    }
    case command::kReadAll: {
      // Only the first kParameterCount bytes of memory serve as parameters.
      const std::span<const std::uint8_t> parameters(state_.memory.data(), kParameterCount);
      auto r = readAllReply(parameters, live_.sample(parameters, calibration_, at), identity());
      if (faults_.checksumOff) ++r.back();
      reply(r, at, out);
      break;
    }
    case command::kRecalibrate: {
      // No reply; the device is busy through the measurement plus one EEPROM write per stored pot.
      const Clock::TimePoint measured = at + kRecalibrationTime;
      recalibrate(measured, true);
      // The new values become the stored ones, so that operation with the
      // internal reference uses them from the next start on.
      for (std::size_t k = 0; k < 3; ++k) state_.memory[param::kPots + k] = calibration_.pots[k];
      persist();
      busyUntil_ = measured + 3 * kEepromWriteTime;
      break;
    }
    case command::kEepromImage:
      reply(state_.memory, at, out);
      break;
    // The acknowledge is queued before the mode switch, and every later byte goes to the block
    // receiver.
    case command::kUpdateMode: {
      const std::uint8_t ack[1] = {kUpdateModeAck};
      reply(ack, at, out);
      mode_ = Mode::Bootloader;
      blocks_.reset();
      programmedThisRun_ = false;
      note(at, "bootloader waits for the handshake");
      break;
    }
    default:
      break;  // unknown commands go unanswered
  }
}

void NavkDevice::reply(std::span<const std::uint8_t> bytes, Clock::TimePoint at, LineOutput& out) {
  if (faults_.silent) return;
  // shortBy drops that many bytes from the end, a negative value counts as zero, and the cut never
  // exceeds the reply: 5 bytes with shortBy 2 send 3.
  const std::size_t cut = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(std::max(0, faults_.shortBy)));
  out.send(bytes.first(bytes.size() - cut), at + kReplyDelay);
}

// Unlike reply, adds no delay; the caller picks the send time.
void NavkDevice::sendByte(std::uint8_t byte, Clock::TimePoint notBefore, LineOutput& out) {
  if (faults_.silent) return;
  const std::uint8_t one[1] = {byte};
  out.send(one, notBefore);
}

void NavkDevice::handleBootloaderByte(std::uint8_t byte, Clock::TimePoint at, LineOutput& out) {
  const BlockReceiver::Event event = blocks_.push(byte, at);
  switch (event.kind) {
    case BlockReceiver::Event::Kind::Handshake:
      if (!faults_.noHandshake) sendByte(kBootHandshakeReply, at + kReplyDelay, out);
      break;
    case BlockReceiver::Event::Kind::Block:
      // The verdict for a block waits until the previous block is programmed.
      handleBlock(event, std::max(at, busyUntil_), out);
      break;
    case BlockReceiver::Event::Kind::End:
      finishUpdate(at);
      break;
    case BlockReceiver::Event::Kind::None:
      break;
  }
}

void NavkDevice::handleBlock(const BlockReceiver::Event& block, Clock::TimePoint at, LineOutput& out) {
  // The first matching fault entry with times left uses up one time and answers instead of
  // programming; Kind::None answers nothing and the block is not written.
  for (BlockVerdictFault& f : faults_.verdicts) {
    if (f.block != block.number || f.times <= 0) continue;
    --f.times;
    switch (f.kind) {
      case BlockVerdictFault::Kind::Reject:
        sendByte(kBlockRejected, at + kReplyDelay, out);
        break;
      case BlockVerdictFault::Kind::Unknown:
        sendByte(kUnknownVerdict, at + kReplyDelay, out);
        break;
      case BlockVerdictFault::Kind::None:
        break;
    }
    return;
  }
  if (!block.checksumOk || block.number >= kBlockCount) {
    // Beyond the program memory lies the bootloader, which never overwrites
    // itself.
    note(at, "block " + std::to_string(block.number) + (block.checksumOk ? " outside program memory" : " checksum wrong"));
    sendByte(kBlockRejected, at + kReplyDelay, out);
    return;
  }
  // Block n fills program bytes n * kBlockSize onward.
  std::copy(block.data.begin(), block.data.end(), state_.program.begin() + block.number * kBlockSize);
  // Marking the firmware invalid and saving at once means an interrupted update restarts into the
  // bootloader.
  if (!programmedThisRun_) {
    // From the first block on the old firmware is gone.
    programmedThisRun_ = true;
    blocksProgrammed_ = 0;
    state_.firmwareValid = false;
    persist();
  }
  ++blocksProgrammed_;
  busyUntil_ = at + kBlockProgramTime;
  // The accept byte goes out only once programming is done.
  sendByte(kBlockAccepted, busyUntil_, out);
}

void NavkDevice::finishUpdate(Clock::TimePoint at) {
  // Only a run that programmed a block validates the firmware and takes the version from the
  // image's tag, if it has one.
  if (programmedThisRun_) {
    state_.firmwareValid = true;
    if (const auto version = versionTagOf(state_.program)) state_.firmwareVersion = *version;
    // The update counter stops at 0xFF instead of wrapping.
    if (state_.memory[kUpdateByteAddress] < 0xFF) ++state_.memory[kUpdateByteAddress];
    persist();
    note(at, "firmware " + versionText(state_.firmwareVersion) + " programmed, " +
                 std::to_string(blocksProgrammed_) + " blocks");
  }
  programmedThisRun_ = false;
  // An end without new blocks still starts valid firmware, while invalid firmware keeps the
  // bootloader waiting.
  if (state_.firmwareValid) {
    mode_ = Mode::Operating;
    note(at, "runs its firmware");
  }
}

}  // namespace navk::sim
