// Whatever the device answers: the window's device operations run against a
// device that answers every frame with bytes from the input, through the
// real adapter layer, exchange() and the read-all decoding, on virtual time.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "common/console.h"
#include "device/device_operations.h"
#include "device/eeprom_access.h"
#include "device/read_all_reply.h"
#include "fuzz_support.h"
#include "link/adapter_access.h"
#include "sim/line_device.h"
#include "sim/sim_options.h"
#include "sim/sim_world.h"
#include "support/scripted_dialogs.h"

using namespace navk;

namespace {

// Answers after every third byte (one frame's worth) with the next piece of
// the input; with the input's say-so the last byte of a 5- or 70-byte answer
// is made its checksum, so that valid replies come often.
class FuzzDevice : public sim::LineDevice {
 public:
  explicit FuzzDevice(FuzzedDataProvider& input) : input_(input) {}
  void onPins(std::uint8_t, Clock::TimePoint, sim::LineOutput&) override {}
  void onByte(std::uint8_t, Clock::TimePoint at, sim::LineOutput& out) override {
    if (++received_ % 3 != 0 || input_.remaining_bytes() == 0) return;
    const bool fixChecksum = input_.ConsumeBool();
    std::vector<std::uint8_t> answer =
        input_.ConsumeBytes<std::uint8_t>(input_.ConsumeIntegralInRange<std::size_t>(0, 300));
    if (fixChecksum && (answer.size() == std::size_t{kIdentityReplyLength} || answer.size() == std::size_t{kReadAllReplyLength})) {
      std::uint8_t sum = 0;
      for (std::size_t i = 0; i + 1 < answer.size(); ++i) sum = static_cast<std::uint8_t>(sum + answer[i]);
      answer.back() = sum;
    }
    if (!answer.empty()) out.send(answer, at);
  }

 private:
  FuzzedDataProvider& input_;
  std::size_t received_ = 0;
};

// Turns what the operations show into the window's texts.
class TextView : public DeviceView {
 public:
  int liveValuesShown = 0;
  void showLiveValues(const LiveValues& v) override {
    ++liveValuesShown;
    const InfoTexts texts = infoTexts(v);
    FUZZ_CHECK(!texts.output.empty());
    (void)p0Text(v.p0);
  }
  void showIdentity(const Identity& identity) override {
    (void)firmwareVersionText(identity.firmwareVersion);
    (void)requiredVersionText(identity.requiredVersion);
    (void)hardwareIdText(identity.hardwareId);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);

  // The decoding on its own, for any 70 bytes.
  const std::vector<std::uint8_t> reply = input.ConsumeBytes<std::uint8_t>(kReadAllReplyLength);
  if (reply.size() == std::size_t{kReadAllReplyLength}) (void)infoTexts(decodeReadAll(reply).live);

  sim::SimConfig config;
  config.devices = 0;  // an empty line; the fuzz device goes on it
  VirtualClock clock;
  std::string error;
  const auto world = sim::SimWorld::create(config, clock, error);
  FUZZ_CHECK(world);
  FuzzDevice device(input);
  world->adapter(0).plug(&device);

  AdapterAccess link(world->driver(), clock);
  link.setComPort(world->adapter(0).config().portId);
  RecordingConsole console;
  test::ScriptedDialogs dialogs;
  Session session(link, console, dialogs);
  session.flags.verboseOutput = input.ConsumeBool();
  TextView view;
  DeviceOperations ops(session, view);

  (void)ops.connect();
  const int shownBefore = view.liveValuesShown;
  if (ops.readAll()) {
    FUZZ_CHECK(session.read.readSucceeded);
    FUZZ_CHECK(view.liveValuesShown == shownBefore + 1);
    FUZZ_CHECK(session.block == ops.lastReply().block);
  }
  (void)ops.versionQuery();
  (void)ops.infoQuery();
  (void)readEepromRange(session, 0, 3);
  (void)readEepromImage(session);
  (void)ops.recalibrate();
  dialogs.answers.push_back(true);
  (void)ops.sendAll();
  (void)ops.disconnect();
  world->adapter(0).plug(nullptr);
  return 0;
}
