// Every request of the setup mode, driven through the adapter layer.

#include <gtest/gtest.h>

#include "sim/device_replies.h"
#include "sim/device_timing.h"
#include "sim/live_values.h"
#include "sim/sim_line.h"
#include "support/sim_session.h"

namespace navk {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace ra = sim::read_all;

// Joins two reply bytes high byte first, so bytes 0x01 and 0x2C at at and at + 1 give 300; the
// caller keeps at + 1 inside the span.
std::uint16_t be16(std::span<const std::uint8_t> r, std::size_t at) {
  return static_cast<std::uint16_t>(r[at] << 8 | r[at + 1]);
}

// Fixture whose SetUp restarts the session into setup mode, so every TEST_F body starts with a
// device that answers requests.
class SetupMode : public ::testing::Test {
 protected:
  void SetUp() override { s.restartIntoSetup(); }
  test::SimSession s;
};

// The connect and version requests are checked against one expected reply, so both must carry the
// same five identity bytes for each option set.
TEST(Identity, ConfiguredValuesInBothIdentityRequests) {
  struct Case {
    const char* options;
    Bytes reply;
  };
  const Case cases[] = {
      {"", {0x17, 0x00, 0x2A, 0x0E, 0x4F}},
      {"fw=24,hwid=50000,req=15", {0x18, 0xC3, 0x50, 0x0F, 0x3A}},
      {"fw=0,hwid=0,req=0", {0x00, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    // Each case needs its own session because the options are taken when the session is built, and
    // a new session starts in operating mode, hence the restart after it.
    test::SimSession s(c.options);
    s.restartIntoSetup();
    const auto connect = s.request(commandFrame(command::kConnect), request::kConnect);
    ASSERT_TRUE(connect.valid());
    EXPECT_EQ(s.replyBytes(connect), c.reply);
    const auto version = s.request(commandFrame(command::kVersion), request::kVersion);
    ASSERT_TRUE(version.valid());
    EXPECT_EQ(s.replyBytes(version), c.reply);
  }
}

TEST_F(SetupMode, ReadAllCarriesParametersLiveValuesAndIdentityAtTheirOffsets) {
  // Writing parameter 10 first lets the check at offset 10 prove that read-all reports a value
  // just written, not only the factory memory.
  s.writeThenRead(10, 30);  // minimum on-time 150 ms
  const auto r = s.request(commandFrame(command::kReadAll), request::kReadAll);
  ASSERT_TRUE(r.valid()) << static_cast<int>(r.status);
  const auto& memory = s.device().state().memory;
  // The first 28 reply bytes mirror parameter memory one to one.
  for (std::size_t i = 0; i < 28; ++i) EXPECT_EQ(r.reply[i], memory[i]) << "parameter " << i;
  EXPECT_EQ(r.reply[10], 30);

  EXPECT_EQ(r.reply[ra::kFirmware], 23);
  EXPECT_EQ(be16(r.reply, ra::kHardwareId), 42);
  EXPECT_EQ(r.reply[ra::kRequired], 14);
  // The checksum byte is the 8-bit sum of the 69 bytes that come before it in the reply.
  EXPECT_EQ(r.reply[ra::kChecksum], sum8(r.reply.first(69)));

  // Live values on the scale the window shows them.
  EXPECT_LE(be16(r.reply, ra::kP0), 1023);
  EXPECT_LE(be16(r.reply, ra::kSumme), 2400);
  EXPECT_LE(be16(r.reply, ra::kSummeTk), 2400);
  // The three maxima sit in consecutive 16-bit slots, two bytes apart from kMax0.
  for (std::size_t k = 0; k < 3; ++k) EXPECT_LT(be16(r.reply, ra::kMax0 + 2 * k), 800);
  // Channel times lie in their base-time windows (CH2's carries the
  // no-signal bit as well, so it is left out).
  for (std::size_t k = 0; k < 2; ++k) {
    // Channel k's window is memory[14 + 2k] to memory[15 + 2k]: channel 0 uses 14 and 15, channel
    // 1 uses 16 and 17.
    EXPECT_GE(r.reply[ra::kTime0 + k], memory[14 + 2 * k]);
    EXPECT_LE(r.reply[ra::kTime0 + k], memory[15 + 2 * k]);
  }
  // Static evaluation: the levels follow offsets and slopes over P0.
  const double knob = be16(r.reply, ra::kP0) / 1023.0;
  // Offset plus decoded slope times P0 as a fraction of 1023: P0 at 1023 adds the whole slope, P0
  // at 0 leaves the offset alone; the tolerance of 1 absorbs rounding.
  EXPECT_NEAR(be16(r.reply, ra::kLevelMin), memory[12] + sim::decodeSlope(memory[24]) * knob, 1);
  EXPECT_NEAR(be16(r.reply, ra::kLevelMax), memory[13] + sim::decodeSlope(memory[25]) * knob, 1);
  EXPECT_LT(be16(r.reply, ra::kRefMin), be16(r.reply, ra::kRefMax));
}

// Frame, echo and reply are handled by hand instead of through request so the clock can be read
// between the echo and the reply.
TEST_F(SetupMode, ReadAllReplyTakesItsLineTime) {
  const auto frame = commandFrame(command::kReadAll).bytes();
  // A command frame is 3 bytes long.
  s.link.AdapterWrite(s.handle, frame.data(), 3);
  s.link.AdapterRead(s.handle, s.buffer.data(), kEchoLength);
  const auto echoBack = s.clock.now();
  ASSERT_EQ(s.link.AdapterRead(s.handle, s.buffer.data(), kReadAllReplyLength), kReadAllReplyLength);
  // Subtracting the device's reply delay leaves only the time the 70 bytes spend on the line.
  const auto lineTime = s.clock.now() - echoBack - sim::kReplyDelay;
  // 70 bytes of 10 bits at 2400 baud.
  EXPECT_EQ(lineTime, 70 * sim::byteTime(2400));
  // 70 bytes of 10 bits at 2400 baud is 291.67 ms, and toMs reports 291, so it drops the fraction.
  EXPECT_EQ(toMs(lineTime), 291);
}

TEST_F(SetupMode, WrittenBytesReadBackAndShowInTheImage) {
  // A parameter address, an address far above the parameters and kHighestWritableAddress are each
  // written and then read back with a separate request.
  EXPECT_EQ(s.writeThenRead(27, 0x80), 0x80);
  EXPECT_EQ(s.writeThenRead(253, 0x5A), 0x5A);
  EXPECT_EQ(s.writeThenRead(kHighestWritableAddress, 0x00), 0x00);

  // The image is the whole 256-byte memory, so it must show the byte written at 27 and match the
  // device's memory byte for byte.
  const auto image = s.request(commandFrame(command::kEepromImage), request::kEepromImage);
  ASSERT_TRUE(image.valid());
  ASSERT_EQ(image.reply.size(), 256u);
  EXPECT_EQ(image.reply[27], 0x80);
  EXPECT_EQ(image.reply[200], 0x00);  // hardware ID 42, high byte first
  EXPECT_EQ(image.reply[201], 42);
  EXPECT_EQ(image.reply[255], 0);  // the update byte
  const auto& memory = s.device().state().memory;
  EXPECT_TRUE(std::equal(image.reply.begin(), image.reply.end(), memory.begin()));
}

TEST(Registers, ReadLikeMemory) {
  // Address 255 is the update byte (the info query); 254 holds the address
  // asked for last, which for its own read is 254.
  test::SimSession s("update=7");
  s.restartIntoSetup();
  // Reading address 0xFF goes through the info request, whose two reply bytes both carry the
  // update byte set to 7 in the options.
  const auto info = s.request(readByteFrame(0xFF), request::kInfo);
  ASSERT_TRUE(info.valid());
  EXPECT_EQ(s.replyBytes(info), (Bytes{7, 7}));
  EXPECT_EQ(s.readByte(254), 254);
}

// Addresses 200 and 201 hold the hardware ID, high byte first: 0x01 and 0x2C make 256 + 44 = 300;
// the check follows a restart into operating mode and back into setup mode.
TEST_F(SetupMode, HardwareIdProgrammingShowsAfterReconnect) {
  EXPECT_EQ(s.writeThenRead(200, 0x01), 0x01);
  EXPECT_EQ(s.writeThenRead(201, 0x2C), 0x2C);
  s.restartIntoOperating();
  s.restartIntoSetup();
  const auto r = s.request(commandFrame(command::kConnect), request::kConnect);
  ASSERT_TRUE(r.valid());
  // Connect reply bytes 1 and 2 carry the hardware ID, high byte first.
  EXPECT_EQ(r.reply[1] * 256 + r.reply[2], 300);
}

TEST_F(SetupMode, RecalibrationStoresTheMeasuredPotValues) {
  // Stored values far from anything the device measures.
  for (std::uint8_t a = 20; a <= 22; ++a) s.writeThenRead(a, 1);
  const auto recal = s.request(commandFrame(command::kRecalibrate), request::kRecalibrate);
  EXPECT_TRUE(recal.valid());
  s.clock.sleepMs(500);
  const auto r = s.request(commandFrame(command::kReadAll), request::kReadAll);
  ASSERT_TRUE(r.valid());
  for (std::size_t k = 0; k < 3; ++k) {
    // Each stored pot must have moved off the 1 written above and must equal the pot value the
    // same reply reports live.
    EXPECT_GT(r.reply[20 + k], 1) << "pot " << k;
    EXPECT_EQ(r.reply[20 + k], r.reply[ra::kPot0 + k]) << "pot " << k;
  }
}

TEST_F(SetupMode, InternalReferenceUsesTheStoredPotsFromTheNextStart) {
  // Sets bit 0x04 of config byte 9 and keeps its other bits as they are.
  const std::uint8_t config = static_cast<std::uint8_t>(s.device().state().memory[9] | 0x04);
  s.writeThenRead(9, config);
  // Stores a * 3, so addresses 20, 21 and 22 hold 60, 63 and 66.
  for (std::uint8_t a = 20; a <= 22; ++a) s.writeThenRead(a, static_cast<std::uint8_t>(a * 3));
  // The restart pair is what lets the new configuration and pots take effect before read-all.
  s.restartIntoOperating();
  s.restartIntoSetup();
  const auto r = s.request(commandFrame(command::kReadAll), request::kReadAll);
  ASSERT_TRUE(r.valid());
  EXPECT_EQ(r.reply[ra::kPot0], 60);
  EXPECT_EQ(r.reply[ra::kPot0 + 1], 63);
  EXPECT_EQ(r.reply[ra::kPot0 + 2], 66);
}

TEST_F(SetupMode, BadFramesAreDroppedAndTheDeviceFindsTheNextOne) {
  struct Case {
    const char* name;
    Bytes junk;
    int pauseMs;
  };
  const Case cases[] = {
      {"wrong checksum", {0x0D, 0xFF, 0x0D}, 0},
      {"stray byte right before", {0x42}, 0},
      {"stray byte, then a pause", {0x42}, 50},
      {"two stray bytes", {0x0D, 0xFF}, 0},
  };
  // All cases share one session, so each case also shows that the junk before it left nothing
  // behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The junk's echo is read back at once so it cannot be taken for the next request's echo or
    // reply.
    s.link.AdapterWrite(s.handle, c.junk.data(), static_cast<int>(c.junk.size()));
    s.link.AdapterRead(s.handle, s.buffer.data(), static_cast<int>(c.junk.size()));
    if (c.pauseMs) s.clock.sleepMs(c.pauseMs);
    // The request after the junk is answered, and so is the one after it.
    EXPECT_EQ(s.readByte(201), 42);
    EXPECT_EQ(s.readByte(200), 0);
  }
}

TEST_F(SetupMode, UpdateModeAnswersOneByteThenIgnoresFrames) {
  // The update-mode request gets a single ack byte and puts the device into bootloader mode, after
  // which a connect frame gets no bytes at all.
  const auto r = s.request(commandFrame(command::kUpdateMode), request::kUpdateMode);
  EXPECT_EQ(r.received, 1);
  EXPECT_EQ(r.reply[0], sim::kUpdateModeAck);
  EXPECT_EQ(s.device().mode(), sim::NavkDevice::Mode::Bootloader);
  EXPECT_EQ(s.request(commandFrame(command::kConnect), request::kConnect).received, 0);
}

}  // namespace
}  // namespace navk
