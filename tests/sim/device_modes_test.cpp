// Modes of the simulated device as the CBUS lines select them.

#include <gtest/gtest.h>

#include "sim/device_timing.h"
#include "support/sim_session.h"

namespace navk {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(DeviceModes, SetupModeAfterTheConnectSequenceAnswersWithItsIdentity) {
  test::SimSession s;
  s.restartIntoSetup();
  const auto r = s.request(commandFrame(command::kConnect), request::kConnect);
  ASSERT_TRUE(r.valid());
  EXPECT_EQ(s.replyBytes(r), (Bytes{0x17, 0x00, 0x2A, 0x0E, 0x4F}));
  EXPECT_EQ(s.device().mode(), sim::NavkDevice::Mode::Setup);
}

TEST(DeviceModes, OperatingModeAnswersNoFrameAndCostsTheFullTimeout) {
  struct Case {
    const char* name;
    void (*prepare)(test::SimSession&);
  };
  const Case cases[] = {
      {"power-on", [](test::SimSession&) {}},
      {"restart with mode line low", [](test::SimSession& s) {
         s.restartIntoOperating();
         s.clock.sleepMs(250);
       }},
      {"disconnect after a connect", [](test::SimSession& s) {
         s.restartIntoSetup();
         s.request(commandFrame(command::kConnect), request::kConnect);
         s.restartIntoOperating();
         s.clock.sleepMs(250);
       }},
      {"restart line held low", [](test::SimSession& s) {
         s.restartIntoSetup();
         s.pins(kCbus2Low);
         s.clock.sleepMs(250);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::SimSession s;
    c.prepare(s);
    const auto start = s.clock.now();
    const auto r = s.request(commandFrame(command::kConnect), request::kConnect);
    EXPECT_EQ(r.status, ReplyStatus::Short);
    EXPECT_EQ(r.received, 0);
    // 3 bytes of echo, then the whole read time-out.
    EXPECT_EQ(toMs(s.clock.now() - start), 12 + static_cast<long long>(kReadTimeoutMs));
    // The line echoes whatever the device does.
    EXPECT_EQ(s.buffer[0], 0xF0);
  }
}

TEST(DeviceModes, FramesDuringTheBootTimeAreLost) {
  test::SimSession s;
  s.pins(kCbus3Low);
  s.pins(kCbus2Low);
  s.clock.sleepMs(500);
  s.pins(kCbus3High);
  s.pins(kCbus2High);
  // Sent at once: the frame is over after 12.5 ms, long before the device is up.
  EXPECT_EQ(s.request(commandFrame(command::kConnect), request::kConnect).received, 0);
  // Well after the boot time the same request is answered.
  EXPECT_GT(s.clock.now(), sim::kBootTime);
  EXPECT_TRUE(s.request(commandFrame(command::kConnect), request::kConnect).valid());
}

TEST(DeviceModes, TheRestartLineMustStayLowLongEnough) {
  struct Case {
    long long holdMs;
    bool restarts;
  };
  const Case cases[] = {{0, false}, {50, false}, {toMs(sim::kMinRestartHold) - 1, false},
                        {toMs(sim::kMinRestartHold), true}, {kRestartHoldMs, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holdMs);
    test::SimSession s;
    s.restartIntoSetup();
    // An operating-mode restart with a shorter hold than the program's.
    s.pins(kCbus3Low);
    s.pins(kCbus2Low);
    s.clock.sleepMs(static_cast<int>(c.holdMs));
    s.pins(kCbus2High);
    s.clock.sleepMs(250);
    EXPECT_EQ(s.device().mode(), c.restarts ? sim::NavkDevice::Mode::Operating : sim::NavkDevice::Mode::Setup);
    EXPECT_EQ(s.request(commandFrame(command::kVersion), request::kVersion).valid(), !c.restarts);
  }
}

TEST(DeviceModes, ModeLineAtTheRiseDecidesNotItsLevelLater) {
  test::SimSession s;
  s.restartIntoSetup();  // ends with CBUS3 low again
  EXPECT_TRUE(s.request(commandFrame(command::kVersion), request::kVersion).valid());

  // Raising CBUS3 while the device runs changes nothing.
  s.restartIntoOperating();
  s.pins(kCbus3High);
  s.clock.sleepMs(250);
  EXPECT_FALSE(s.request(commandFrame(command::kVersion), request::kVersion).valid());

  // Connect again works after a disconnect.
  s.restartIntoSetup();
  EXPECT_TRUE(s.request(commandFrame(command::kVersion), request::kVersion).valid());
}

}  // namespace
}  // namespace navk
