/*
 * Checks how three-byte frames are built and checksummed, and how an exchange over a simulated
 * adapter sorts the reply into valid, short, checksum-wrong or adapter error. Command frames carry
 * 0xFF and read frames 0xFE as the second byte, and the third byte is the low byte of the first
 * two added up. The fixture plugs a scripted device into a simulated adapter and opens it in
 * SetUp. Every exchange then writes the frame to that device and reads back the answer it was
 * given.
 */
#include "link/exchange.h"
#include "link/frame.h"

#include <gtest/gtest.h>

#include <optional>

#include "sim/sim_driver.h"
#include "support/scripted_device.h"

namespace navk {
namespace {

TEST(Frame, ChecksumIsTheSumOfValueAndAddress) {
  using Bytes = std::array<std::uint8_t, 3>;
  // 0xF0 + 0xFF = 0x1EF, and its low byte 0xEF is the checksum. Write frames put the value first
  // and the address second, so 0x10 + 0xFD = 0x10D gives 0x0D.
  EXPECT_EQ(commandFrame(command::kConnect).bytes(), (Bytes{0xF0, 0xFF, 0xEF}));
  EXPECT_EQ(commandFrame(command::kReadAll).bytes(), (Bytes{0x0D, 0xFF, 0x0C}));
  EXPECT_EQ(commandFrame(command::kUpdateMode).bytes(), (Bytes{0xDA, 0xFF, 0xD9}));
  EXPECT_EQ(readByteFrame(0xC8).bytes(), (Bytes{0xC8, 0xFE, 0xC6}));
  EXPECT_EQ(readByteFrame(0xFF).bytes(), (Bytes{0xFF, 0xFE, 0xFD}));
  EXPECT_EQ(writeByteFrame(0x1B, 0x05)->bytes(), (Bytes{0x05, 0x1B, 0x20}));
  EXPECT_EQ(writeByteFrame(253, 0x10)->bytes(), (Bytes{0x10, 0xFD, 0x0D}));
  // Addresses 254 and 255 are refused for writes; they are the second bytes of read and command
  // frames.
  EXPECT_FALSE(writeByteFrame(254, 1).has_value());
  EXPECT_FALSE(writeByteFrame(255, 1).has_value());
}

TEST(Frame, ReplyChecksumCoversEveryByteBeforeTheLast) {
  // 0x17 + 0x00 + 0x2A + 0x0E = 0x4F, which is the last byte. The wrapping case adds 0xFF + 0xFF =
  // 0x1FE and keeps only 0xFE.
  const std::uint8_t good[] = {0x17, 0x00, 0x2A, 0x0E, 0x4F};
  const std::uint8_t offByOne[] = {0x17, 0x00, 0x2A, 0x0E, 0x50};
  const std::uint8_t wraps[] = {0xFF, 0xFF, 0xFE};
  EXPECT_TRUE(replyChecksumOk(good));
  EXPECT_FALSE(replyChecksumOk(offByOne));
  EXPECT_TRUE(replyChecksumOk(wraps));
}

class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& adapter = driver.addAdapter(sim::SimAdapterConfig{ChipType::Ft232R, 42});
    adapter.plug(&device);
    handle = link.OpenAdapter(42, kBaudRate);
    ASSERT_NE(handle, 0u);
  }

  ExchangeResult run(const Frame& frame, const RequestSpec& spec) {
    return exchange(link, handle, frame, spec, buffer);
  }

  VirtualClock clock;
  sim::SimulatedDriver driver{clock};
  AdapterAccess link{driver, clock};
  test::ScriptedDevice device;
  AdapterHandle handle = 0;
  ReceiveBuffer buffer{};
};

TEST_F(ExchangeTest, TellsValidShortAndChecksumWrongApart) {
  struct Case {
    std::vector<std::uint8_t> answer;
    ReplyStatus expected;
    int received;
  };
  const Case cases[] = {
      {{0x17, 0x00, 0x2A, 0x0E, 0x4F}, ReplyStatus::Valid, 5},
      {{0x17, 0x00, 0x2A, 0x0E, 0x50}, ReplyStatus::ChecksumWrong, 5},
      {{0x17, 0x00, 0x2A, 0x0E}, ReplyStatus::Short, 4},
      {{}, ReplyStatus::Short, 0},
  };
  for (const Case& c : cases) {
    // The device keeps what it received across exchanges, so it is emptied for each case. Every
    // case must have sent 0x02, 0xFF and the low byte of their sum, 0x01.
    device.received.clear();
    device.answer = c.answer;
    const ExchangeResult r = run(commandFrame(command::kVersion), request::kVersion);
    EXPECT_EQ(r.status, c.expected);
    EXPECT_EQ(r.received, c.received);
    EXPECT_EQ(device.received, (std::vector<std::uint8_t>{0x02, 0xFF, 0x01}));
  }
}

TEST_F(ExchangeTest, ReadByteNeedsTwoEqualBytesAndWaitsFirst) {
  // A read-byte reply is the byte twice, and exactly one wait of 250 ms is taken.
  device.answer = {0x37, 0x37};
  clock.clearWaits();
  ExchangeResult r = run(readByteFrame(5), request::kReadByte);
  EXPECT_TRUE(r.valid());
  EXPECT_EQ(r.reply[0], 0x37);
  ASSERT_EQ(clock.waits().size(), 1u);
  EXPECT_EQ(toMs(clock.waits()[0].length), 250);

  device.received.clear();
  device.answer = {0x37, 0x38};
  r = run(readByteFrame(5), request::kReadByte);
  EXPECT_EQ(r.status, ReplyStatus::ChecksumWrong);
}

TEST_F(ExchangeTest, ReplyTimingFollowsTheLine) {
  device.answer.assign(70, 0);
  const auto before = clock.now();
  // 10000 / 2400 ms per byte is ten bit times at 2400 baud, so 73 bytes take about 304 ms on the
  // virtual clock; the 2 ms slack covers rounding.
  const ExchangeResult r = run(commandFrame(command::kReadAll), request::kReadAll);
  EXPECT_TRUE(r.valid());
  // 3 echo bytes plus 70 reply bytes at 4.17 ms each.
  EXPECT_NEAR(static_cast<double>(toMs(clock.now() - before)), 73 * 10000.0 / 2400, 2.0);
}

TEST_F(ExchangeTest, UpdateModeFailsOnlyOnADriverError) {
  device.answer = {};
  // An update-mode request expects no reply, so an empty answer is valid. Only the unplugged
  // adapter makes it fail, with received = -1.
  EXPECT_TRUE(run(commandFrame(command::kUpdateMode), request::kUpdateMode).valid());
  driver.adapterOf(handle)->unplug();
  const ExchangeResult r = run(commandFrame(command::kUpdateMode), request::kUpdateMode);
  EXPECT_EQ(r.status, ReplyStatus::AdapterError);
  EXPECT_EQ(r.received, -1);
}

TEST_F(ExchangeTest, AnAdapterErrorEndsTheExchangeWhereItHappensAndIsToldOnce) {
  // Cuts the adapter before the write, two bytes into the three-byte frame, or right after it.
  // Only the last case gets as far as a read, and no case may record a wait.
  struct Case {
    const char* name;
    std::optional<std::uint32_t> unplugAfter;  // bytes; none: gone before the write
    std::size_t readsTried;                    // reads the exchange still asked for
    const char* line;
  };
  const std::string readLine = "Dongle-Fehler: Lesen fehlgeschlagen (Dongle getrennt oder gestört) !!!";
  const Case cases[] = {
      {"gone before the write", std::nullopt, 0,
       "Dongle-Fehler: Schreiben fehlgeschlagen (Dongle getrennt oder gestört) !!!"},
      {"cut inside the frame", 2, 0,
       "Dongle-Fehler: Schreiben fehlgeschlagen (Dongle getrennt oder gestört) !!!"},
      {"gone after the frame", 3, 1, readLine.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingConsole console;
    link.setProblemConsole(&console);
    sim::SimAdapter& adapter = *driver.adapterOf(handle);
    if (c.unplugAfter) {
      adapter.unplugAfterBytes(c.unplugAfter);
    } else {
      adapter.unplug();
    }
    sim::WireTrace trace;
    driver.setTrace(&trace);
    clock.clearWaits();
    const ExchangeResult r = run(readByteFrame(5), request::kReadByte);
    driver.setTrace(nullptr);

    EXPECT_EQ(r.status, ReplyStatus::AdapterError);
    EXPECT_EQ(r.received, -1);
    EXPECT_TRUE(clock.waits().empty()) << "no wait after the adapter failed";
    std::size_t reads = 0;
    for (const std::string& line : trace.lines()) reads += line.find(" READ ") != std::string::npos;
    EXPECT_EQ(reads, c.readsTried);
    EXPECT_EQ(console.lines, std::vector<std::string>{c.line});

    // After the unplug, the adapter is replugged and opened again, giving a new handle for the
    // next case.
    driver.replug(adapter);
    handle = link.OpenAdapter(42, kBaudRate);
    ASSERT_NE(handle, 0u);
  }
  // The console was a loop local, so the link must not keep a pointer to it.
  link.setProblemConsole(nullptr);
}

}  // namespace
}  // namespace navk
