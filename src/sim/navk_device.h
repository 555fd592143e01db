#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "link/frame.h"
#include "sim/block_receiver.h"
#include "sim/device_faults.h"
#include "sim/device_replies.h"
#include "sim/device_state.h"
#include "sim/frame_receiver.h"
#include "sim/line_device.h"
#include "sim/live_values.h"

namespace navk::sim {

// The adapter pins the device is wired to.
constexpr std::uint8_t kRestartLine = 0x04;  // CBUS2: the device starts when it rises
constexpr std::uint8_t kModeLine = 0x08;     // CBUS3: high at that moment = setup mode

// Reply to the update-mode request, just before the bootloader takes over.
constexpr std::uint8_t kUpdateModeAck = 0xDA;

struct DeviceConfig {
  std::uint8_t firmwareVersion = 23;
  std::uint16_t hardwareId = 42;
  std::uint8_t requiredManager = 14;
  std::uint8_t updateByte = 0;
  std::uint64_t seed = 1;
  std::string statePath;  // empty: nothing is kept between runs
  DeviceFaults faults;
};

// A Navk sensor device on the far end of a simulated adapter's line. Like
// the real one it knows only the bytes that reach it and the levels of the
// two CBUS lines; everything it says goes back over the line with its own
// processing times.
class NavkDevice final : public LineDevice {
 public:
  enum class Mode {
    Operating,   // measuring; answers no frame
    Reset,       // restart line held low
    Setup,       // answers command frames
    Bootloader,  // takes a new firmware image
  };

  // `initialPins`: the CBUS levels the device sees at power-on.
  explicit NavkDevice(const DeviceConfig& config, std::uint8_t initialPins = 0x0F);

  // Takes memory, update byte and firmware from the state file, if one is
  // configured and exists. Returns an error text, empty when all is well.
  std::string loadPersistedState();

  void onPins(std::uint8_t levels, Clock::TimePoint at, LineOutput& out) override;
  void onByte(std::uint8_t byte, Clock::TimePoint at, LineOutput& out) override;

  Mode mode() const { return mode_; }
  const DeviceState& state() const { return state_; }

  DeviceFaults& faults() { return faults_; }
  void setFaults(const DeviceFaults& faults) { faults_ = faults; }

  std::uint8_t firmwareVersion() const { return state_.firmwareVersion; }
  void setFirmwareVersion(std::uint8_t version);
  std::uint16_t hardwareId() const { return state_.hardwareId(); }
  void setHardwareId(std::uint16_t id);
  std::uint8_t requiredManager() const { return requiredManager_; }
  void setRequiredManager(std::uint8_t version) { requiredManager_ = version; }

  // Diagnostic lines (mode changes, refused blocks) for the wire trace.
  using NoteSink = std::function<void(Clock::TimePoint, const std::string&)>;
  void setNoteSink(NoteSink sink) { noteSink_ = std::move(sink); }
  // Why the last save of the state file failed; empty after a good one.
  const std::string& saveError() const { return saveError_; }

 private:
  void restart(bool setupMode, Clock::TimePoint at, LineOutput& out);
  void handleFrame(const Frame& frame, Clock::TimePoint at, LineOutput& out);
  void handleCommand(std::uint8_t code, Clock::TimePoint at, LineOutput& out);
  void handleBootloaderByte(std::uint8_t byte, Clock::TimePoint at, LineOutput& out);
  void handleBlock(const BlockReceiver::Event& block, Clock::TimePoint at, LineOutput& out);
  void finishUpdate(Clock::TimePoint at);
  // Sends a frame reply after the processing delay, as the faults allow.
  void reply(std::span<const std::uint8_t> bytes, Clock::TimePoint at, LineOutput& out);
  void sendByte(std::uint8_t byte, Clock::TimePoint notBefore, LineOutput& out);
  Identity identity() const;
  void recalibrate(Clock::TimePoint at, bool measurePots);
  void persist();
  void note(Clock::TimePoint at, const std::string& text);

  DeviceState state_;
  std::string statePath_;
  std::uint8_t requiredManager_;
  DeviceFaults faults_;
  LiveModel live_;
  Calibration calibration_;

  Mode mode_ = Mode::Operating;
  Mode modeBeforeReset_ = Mode::Operating;  // what a too short dip returns to
  Clock::TimePoint resetSince_{0};
  std::uint8_t pins_;
  Clock::TimePoint bootDoneAt_{0};  // bytes before this are lost
  Clock::TimePoint busyUntil_{0};   // the next request waits for this
  FrameReceiver frames_;
  BlockReceiver blocks_;
  bool programmedThisRun_ = false;
  int blocksProgrammed_ = 0;

  Clock::TimePoint now_{0};  // when the device last saw something
  NoteSink noteSink_;
  std::string saveError_;
};

}  // namespace navk::sim
