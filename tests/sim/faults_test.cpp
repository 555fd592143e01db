// Each fault switch of the simulated device, from the option string and at
// run time.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "support/sim_session.h"

namespace navk {
namespace {

struct Outcome {
  ReplyStatus status;
  int received;
};

Outcome connect(test::SimSession& s) {
  const auto r = s.request(commandFrame(command::kConnect), request::kConnect);
  return {r.status, r.received};
}
Outcome readAll(test::SimSession& s) {
  const auto r = s.request(commandFrame(command::kReadAll), request::kReadAll);
  return {r.status, r.received};
}
Outcome readByte(test::SimSession& s) {
  const auto r = s.request(readByteFrame(201), request::kReadByte);
  return {r.status, r.received};
}
Outcome image(test::SimSession& s) {
  const auto r = s.request(commandFrame(command::kEepromImage), request::kEepromImage);
  return {r.status, r.received};
}

TEST(DeviceFaults, EachReplyFaultSpoilsTheRepliesItNames) {
  struct Case {
    const char* fault;
    sim::DeviceFaults runtime;
    Outcome (*request)(test::SimSession&);
    Outcome expected;
  };
  const Case cases[] = {
      {"silent", {.silent = true}, connect, {ReplyStatus::Short, 0}},
      {"silent", {.silent = true}, readByte, {ReplyStatus::Short, 0}},
      {"short:1", {.shortBy = 1}, connect, {ReplyStatus::Short, 4}},
      {"short:2", {.shortBy = 2}, readAll, {ReplyStatus::Short, 68}},
      {"short:1", {.shortBy = 1}, image, {ReplyStatus::Short, 255}},
      {"checksum", {.checksumOff = true}, connect, {ReplyStatus::ChecksumWrong, 5}},
      {"checksum", {.checksumOff = true}, readAll, {ReplyStatus::ChecksumWrong, 70}},
      {"checksum", {.checksumOff = true}, readByte, {ReplyStatus::Valid, 2}},  // not a checksum reply
      {"readpair", {.readPairDiffers = true}, readByte, {ReplyStatus::ChecksumWrong, 2}},
      {"readpair", {.readPairDiffers = true}, connect, {ReplyStatus::Valid, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // Configured in the option string.
    test::SimSession fromOptions(std::string("fault=") + c.fault);
    fromOptions.restartIntoSetup();
    Outcome got = c.request(fromOptions);
    EXPECT_EQ(got.status, c.expected.status);
    EXPECT_EQ(got.received, c.expected.received);

    // Switched on and off at run time.
    test::SimSession live;
    live.restartIntoSetup();
    live.device().setFaults(c.runtime);
    got = c.request(live);
    EXPECT_EQ(got.status, c.expected.status);
    EXPECT_EQ(got.received, c.expected.received);
    live.device().setFaults({});
    EXPECT_TRUE(c.request(live).status == ReplyStatus::Valid);
  }
}

TEST(DeviceFaults, SilentDeviceCostsTheWholeReadTimeout) {
  test::SimSession s("fault=silent");
  s.restartIntoSetup();
  const auto start = s.clock.now();
  EXPECT_EQ(s.request(commandFrame(command::kReadAll), request::kReadAll).received, 0);
  // 12.5 ms for the frame and its echo, then the read time-out.
  EXPECT_EQ(toMs(s.clock.now() - start), 12 + static_cast<long long>(kReadTimeoutMs));
}

TEST(DeviceFaults, ChecksumFaultIsOffByExactlyOne) {
  test::SimSession s("fault=checksum");
  s.restartIntoSetup();
  const auto r = s.request(commandFrame(command::kConnect), request::kConnect);
  EXPECT_EQ(s.replyBytes(r), (std::vector<std::uint8_t>{0x17, 0x00, 0x2A, 0x0E, 0x50}));
}

TEST(DeviceFaults, IgnoredWritesShowOnlyOnReadBack) {
  test::SimSession s("fault=nowrite");
  s.restartIntoSetup();
  EXPECT_EQ(s.writeThenRead(27, 0x40), 0);  // TK stays at its factory value
  s.device().faults().writesIgnored = false;
  EXPECT_EQ(s.writeThenRead(27, 0x40), 0x40);
}

TEST(DeviceFaults, RequiredManagerVersionIsConfiguration) {
  test::SimSession s("req=15");
  s.restartIntoSetup();
  const auto r = s.request(commandFrame(command::kVersion), request::kVersion);
  ASSERT_TRUE(r.valid());
  EXPECT_EQ(r.reply[3], 15);
  s.device().setRequiredManager(14);
  EXPECT_EQ(s.request(commandFrame(command::kVersion), request::kVersion).reply[3], 14);
}

TEST(DeviceFaults, BootNoiseLandsInTheReceiveQueueUnlessItIsDiscarded) {
  const std::vector<std::uint8_t> noise(std::begin(sim::kBootNoise), std::end(sim::kBootNoise));
  for (bool setupMode : {true, false}) {
    SCOPED_TRACE(setupMode ? "restart into setup mode" : "restart into operating mode");
    test::SimSession s("fault=boot-noise");
    if (setupMode) {
      ASSERT_TRUE(restartIntoSetupMode(s.link, s.handle));
    } else {
      ASSERT_TRUE(restartIntoOperatingMode(s.link, s.handle));
    }
    s.clock.sleepMs(50);
    std::array<std::uint8_t, 8> got{};
    ASSERT_EQ(s.link.AdapterRead(s.handle, got.data(), static_cast<int>(noise.size())),
              static_cast<int>(noise.size()));
    EXPECT_TRUE(std::equal(noise.begin(), noise.end(), got.begin()));
  }
  // The program's connect sequence discards it before its request.
  test::SimSession s("fault=boot-noise");
  s.restartIntoSetup();
  EXPECT_TRUE(s.request(commandFrame(command::kConnect), request::kConnect).valid());
}

TEST(DeviceFaults, AdapterVanishesAfterTheGivenBytes) {
  // The restart sequence writes no bytes; the connect frame is 3, the first
  // read-all frame 3 more.
  test::SimSession s("fault=unplug:4");
  s.restartIntoSetup();
  EXPECT_TRUE(s.request(commandFrame(command::kConnect), request::kConnect).valid());
  const auto r = s.request(commandFrame(command::kReadAll), request::kReadAll);
  EXPECT_EQ(r.received, -1);
  EXPECT_FALSE(s.world().adapter(0).plugged());
  // Gone from the device list, so it cannot be opened again ...
  EXPECT_EQ(s.link.OpenAdapter(s.link.comPort(), kBaudRate), 0u);
  // ... until it is plugged back in.
  s.world().simDriver().replug(s.world().adapter(0));
  EXPECT_NE(s.link.OpenAdapter(s.link.comPort(), kBaudRate), 0u);
}

TEST(DeviceFaults, WhatWasOnItsWayIsLostWithThePulledAdapter) {
  // The adapter vanishes right after the read-all frame: the device still
  // gets the frame and answers, but its answer (and the frame's echo) went
  // with the adapter. A replugged adapter starts empty, so the next request's
  // echo and reply are not shifted by bytes from before.
  test::SimSession s("fault=unplug:6");
  s.restartIntoSetup();
  ASSERT_TRUE(s.request(commandFrame(command::kConnect), request::kConnect).valid());
  EXPECT_EQ(s.request(commandFrame(command::kReadAll), request::kReadAll).received, -1);
  s.clock.sleepMs(1000);  // long enough for the whole answer to be on the line

  s.world().simDriver().replug(s.world().adapter(0));
  s.link.CloseAdapter(s.handle);
  s.handle = s.link.OpenAdapter(s.link.comPort(), kBaudRate);
  ASSERT_NE(s.handle, 0u);
  std::array<std::uint8_t, 8> stale{};
  EXPECT_EQ(s.link.AdapterRead(s.handle, stale.data(), static_cast<int>(stale.size())), 0);
  const auto version = s.request(commandFrame(command::kVersion), request::kVersion);
  EXPECT_TRUE(version.valid());
}

}  // namespace
}  // namespace navk
