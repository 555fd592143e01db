#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/adapter_driver.h"
#include "platform/clock.h"
#include "replay/trace_file.h"

namespace navk::replay {

// Where a replay left the recording, for the operator.
struct Divergence {
  int line = 0;          // the trace line: the recorded event, or the line after the last
  std::string recorded;  // "WRITE 3: F0 FF EF"; empty when the recording had ended
  std::string program;   // "WRITE 3: F0 FF EE"; empty when the program had ended
};

// The operator's line for a divergence, translated:
// "Wiedergabe weicht ab in Zeile 57: aufgezeichnet WRITE 3: F0 FF EF, Programm WRITE 3: F0 FF EE".
std::string divergenceText(const Divergence& d);

// Plays a wire trace as adapter and device: the adapters listed are the ones
// the trace's listing lines name; every write, pin change, purge, line
// setting, open, close and fixed wait of the program is compared with the
// trace's next program-side event, and every read returns what the trace
// says came back (a short or empty read as recorded, READ n/ERR as a failed
// call). The device's and simulator's own lines are passed over. A read
// returns once its recorded time has passed on the program's clock (the
// clock a replay runs on is virtual), so time the program measures comes out
// as recorded; timestamps are never compared.
//
// The first difference ends the replay: the reporter gets its line once,
// and from then on every call fails as an I/O error, so the program's
// operation fails as it would on a failing adapter.
class ReplayDriver final : public AdapterDriver {
 public:
  ReplayDriver(TraceFile trace, VirtualClock& clock);
  ~ReplayDriver() override;

  using Reporter = std::function<void(const std::string& line)>;
  void setReporter(Reporter reporter);

  // After the program is done: when no difference came up but recorded
  // program-side events are left, that is the difference (the first left-over
  // line, with the program's side empty). Reports it like any other.
  std::optional<Divergence> finish();
  std::optional<Divergence> divergence() const;

  DriverStatus createDeviceInfoList(std::uint32_t& count) override;
  DriverStatus getDeviceInfoDetail(int index, DeviceDetail& detail) override;
  DriverStatus peekEeprom(int index, std::uint32_t wordAddress, std::uint16_t& word) override;
  DriverStatus open(int index, AdapterHandle& handle) override;
  DriverStatus readEeprom(AdapterHandle h, std::uint32_t wordAddress, std::uint16_t& word) override;
  DriverStatus setBaudRate(AdapterHandle h, std::uint32_t baud) override;
  DriverStatus setDataCharacteristics(AdapterHandle h, DataBits bits, StopBits stop, Parity parity) override;
  DriverStatus setFlowControl(AdapterHandle h, FlowControl flow, std::uint8_t xon, std::uint8_t xoff) override;
  DriverStatus setTimeouts(AdapterHandle h, std::uint32_t readMs, std::uint32_t writeMs) override;
  DriverStatus write(AdapterHandle h, const std::uint8_t* data, std::uint32_t count,
                     std::uint32_t& written) override;
  DriverStatus read(AdapterHandle h, std::uint8_t* data, std::uint32_t count,
                    std::uint32_t& received) override;
  DriverStatus purge(AdapterHandle h, std::uint32_t mask) override;
  DriverStatus getStatus(AdapterHandle h, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                         std::uint32_t& events) override;
  DriverStatus getBitMode(AdapterHandle h, std::uint8_t& pins) override;
  DriverStatus setBitMode(AdapterHandle h, std::uint8_t mask, std::uint8_t mode) override;
  DriverStatus close(AdapterHandle h) override;

 private:
  struct Open {
    std::string who;  // the trace's name of the adapter
  };

  // The next program-side event, passing over the others; nullptr at the end.
  const TraceEvent* next();
  // Takes the next event if it is of `kind` for `who` and `matches` it;
  // otherwise records the divergence and gives nullptr.
  const TraceEvent* expect(EventKind kind, const std::string& who, const std::string& programText,
                           const std::function<bool(const TraceEvent&)>& matches);
  void diverge(Divergence d);
  const TraceEvent* listingFact(EventKind kind, int index, std::uint32_t wordAddress) const;
  const Open* openAdapter(AdapterHandle h) const;
  std::uint8_t pinsOf(const std::string& who) const;
  // The recorded outcome of a call that changes a setting.
  DriverStatus settle(const TraceEvent* e);

  TraceFile trace_;
  VirtualClock& clock_;
  mutable std::recursive_mutex mutex_;
  std::size_t cursor_ = 0;  // the next event not yet replayed
  std::map<AdapterHandle, Open> open_;
  // CBUS levels per adapter: they outlast a close, as the chip's do.
  std::map<std::string, std::uint8_t> pins_;
  std::optional<Divergence> divergence_;
  Reporter reporter_;
  std::optional<Clock::Duration> offset_;  // the clock's time minus the recorded time
};

}  // namespace navk::replay
