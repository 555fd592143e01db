// The bootloader dialogue, played the way the update flow plays it.

#include <gtest/gtest.h>

#include "sim/block_receiver.h"
#include "sim/device_timing.h"
#include "sim/sim_line.h"
#include "support/sim_session.h"

namespace navk {
namespace {

using Block = std::array<std::uint8_t, sim::kBlockSize>;

// The host side of the bootloader dialogue, on the session's handle.
class BootloaderHost {
 public:
  explicit BootloaderHost(test::SimSession& s) : s_(s) {}

  // Switches the device into update mode and opens the adapter afresh, as
  // the update flow does.
  void enterUpdateMode() {
    s_.restartIntoSetup();
    s_.request(commandFrame(command::kUpdateMode), request::kUpdateMode);
    s_.link.closeProgramHandle();
    s_.link.EnsureAdapterOpen();
    s_.handle = s_.link.handle();
    ASSERT_NE(s_.handle, 0u);
  }

  // The second of the two bytes read after 0xB6, if it came.
  std::optional<std::uint8_t> handshake() {
    const std::uint8_t b6 = sim::kBootHandshake;
    s_.link.AdapterWrite(s_.handle, &b6, 1);
    std::uint8_t echo = 0, answer = 0;
    s_.link.AdapterRead(s_.handle, &echo, 1);
    if (s_.link.AdapterRead(s_.handle, &answer, 1) != 1) return std::nullopt;
    return answer;
  }

  // Sends a block and returns its verdict, if one came.
  std::optional<std::uint8_t> send(std::uint16_t number, const Block& data, bool spoilChecksum = false) {
    std::vector<std::uint8_t> frame{static_cast<std::uint8_t>(number & 0xFF), static_cast<std::uint8_t>(number >> 8)};
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(static_cast<std::uint8_t>(sum8(frame) + (spoilChecksum ? 1 : 0)));
    s_.link.AdapterWrite(s_.handle, frame.data(), static_cast<int>(frame.size()));
    std::uint8_t echo[sim::kBlockFrameLength];
    s_.link.AdapterRead(s_.handle, echo, static_cast<int>(frame.size()));
    echoBack = s_.clock.now();
    std::uint8_t verdict = 0;
    if (s_.link.AdapterRead(s_.handle, &verdict, 1) != 1) return std::nullopt;
    return verdict;
  }

  void end() {
    const std::uint8_t cmd[2] = {0xFF, 0xFF};
    s_.link.AdapterWrite(s_.handle, cmd, 2);
    std::uint8_t echo[2];
    s_.link.AdapterRead(s_.handle, echo, 2);
  }

  Clock::TimePoint echoBack{0};

 private:
  test::SimSession& s_;
};

Block pattern(std::uint8_t seed) {
  Block b;
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
  return b;
}

// The last block of program memory, carrying a version mark.
Block lastBlockWithVersion(std::uint8_t version) {
  Block b;
  b.fill(0xFF);
  b[sim::kVersionTagAddress % sim::kBlockSize] = version;
  b[sim::kVersionTagAddress % sim::kBlockSize + 1] = static_cast<std::uint8_t>(~version);
  return b;
}

constexpr std::uint16_t kLastBlock = sim::kBlockCount - 1;

TEST(Bootloader, FlashesBlocksAndTheNextConnectShowsTheNewVersion) {
  test::SimSession s;
  BootloaderHost host(s);
  host.enterUpdateMode();
  ASSERT_EQ(host.handshake(), sim::kBootHandshakeReply);

  EXPECT_EQ(host.send(0, pattern(1)), sim::kBlockAccepted);
  EXPECT_EQ(host.send(1, pattern(2), true), sim::kBlockRejected);  // checksum spoilt
  EXPECT_EQ(host.send(1, pattern(2)), sim::kBlockAccepted);        // sent again
  EXPECT_EQ(host.send(kLastBlock, lastBlockWithVersion(24)), sim::kBlockAccepted);
  host.end();

  // The new firmware runs: it answers nothing until a restart into setup mode.
  EXPECT_EQ(s.request(commandFrame(command::kConnect), request::kConnect).received, 0);
  s.restartIntoSetup();
  const auto r = s.request(commandFrame(command::kConnect), request::kConnect);
  ASSERT_TRUE(r.valid());
  EXPECT_EQ(r.reply[0], 24);
  EXPECT_EQ(s.readByte(0xFF), 1);  // one update done

  const auto& program = s.device().state().program;
  const Block first = pattern(1), second = pattern(2);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), program.begin()));
  EXPECT_TRUE(std::equal(second.begin(), second.end(), program.begin() + sim::kBlockSize));
}

TEST(Bootloader, ImageWithoutVersionMarkKeepsTheVersion) {
  test::SimSession s;
  BootloaderHost host(s);
  host.enterUpdateMode();
  ASSERT_TRUE(host.handshake());
  Block blank;
  blank.fill(0xFF);
  EXPECT_EQ(host.send(0, pattern(9)), sim::kBlockAccepted);
  EXPECT_EQ(host.send(kLastBlock, blank), sim::kBlockAccepted);
  host.end();
  s.restartIntoSetup();
  const auto r = s.request(commandFrame(command::kConnect), request::kConnect);
  ASSERT_TRUE(r.valid());
  EXPECT_EQ(r.reply[0], 23);
}

TEST(Bootloader, VerdictComesAfterTheProgrammingTime) {
  test::SimSession s;
  BootloaderHost host(s);
  host.enterUpdateMode();
  ASSERT_TRUE(host.handshake());
  const auto before = s.clock.now();
  ASSERT_EQ(host.send(0, pattern(3)), sim::kBlockAccepted);
  // 67 bytes out and echoed, programming, one verdict byte.
  EXPECT_EQ(host.echoBack - before, 67 * sim::byteTime(2400));
  EXPECT_EQ(s.clock.now() - host.echoBack, sim::kBlockProgramTime + sim::byteTime(2400));
}

TEST(Bootloader, RefusesBlocksBeyondProgramMemory) {
  test::SimSession s;
  BootloaderHost host(s);
  host.enterUpdateMode();
  ASSERT_TRUE(host.handshake());
  EXPECT_EQ(host.send(sim::kBlockCount, pattern(4)), sim::kBlockRejected);
  EXPECT_EQ(host.send(kLastBlock, pattern(4)), sim::kBlockAccepted);
}

TEST(Bootloader, InterruptedTransferLeavesOnlyTheBootloader) {
  test::SimSession s;
  BootloaderHost host(s);
  host.enterUpdateMode();
  ASSERT_TRUE(host.handshake());
  ASSERT_EQ(host.send(0, pattern(5)), sim::kBlockAccepted);
  // The host gives up here. Restarting does not bring the old firmware back.
  s.restartIntoSetup();
  EXPECT_EQ(s.request(commandFrame(command::kConnect), request::kConnect).received, 0);
  EXPECT_EQ(s.device().mode(), sim::NavkDevice::Mode::Bootloader);

  // A complete transfer repairs it.
  ASSERT_EQ(host.handshake(), sim::kBootHandshakeReply);
  ASSERT_EQ(host.send(0, pattern(5)), sim::kBlockAccepted);
  host.end();
  s.restartIntoSetup();
  EXPECT_TRUE(s.request(commandFrame(command::kConnect), request::kConnect).valid());
}

TEST(Bootloader, VerdictFaults) {
  struct Case {
    const char* options;
    std::vector<std::optional<std::uint8_t>> verdicts;  // for block 1, sent again after each
  };
  const Case cases[] = {
      {"fault=verdict-ff:1", {0xFF, 0x00}},
      {"fault=verdict-ff:1:3", {0xFF, 0xFF, 0xFF, 0x00}},
      {"fault=verdict-ff:2:3", {0x00}},  // another block
      {"fault=verdict-unknown:1", {sim::kUnknownVerdict, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    test::SimSession s(c.options);
    BootloaderHost host(s);
    host.enterUpdateMode();
    ASSERT_TRUE(host.handshake());
    ASSERT_EQ(host.send(0, pattern(6)), sim::kBlockAccepted);
    for (const auto& expected : c.verdicts) EXPECT_EQ(host.send(1, pattern(7)), expected);
  }
}

TEST(Bootloader, MissingVerdictCostsTheTimeoutAndANewHandshakeStartsOver) {
  test::SimSession s("fault=verdict-none:0");
  BootloaderHost host(s);
  host.enterUpdateMode();
  ASSERT_TRUE(host.handshake());
  EXPECT_EQ(host.send(0, pattern(8)), std::nullopt);
  EXPECT_EQ(s.clock.now() - host.echoBack, std::chrono::milliseconds(kReadTimeoutMs));
  // The host gives up; the next update begins with the handshake again.
  EXPECT_EQ(host.handshake(), sim::kBootHandshakeReply);
  EXPECT_EQ(host.send(0, pattern(8)), sim::kBlockAccepted);
}

TEST(Bootloader, HandshakeFaultsSwitchAtRunTime) {
  struct Case {
    const char* name;
    sim::DeviceFaults faults;
  };
  const Case cases[] = {
      {"no handshake reply", {.noHandshake = true}},
      {"silent", {.silent = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::SimSession s;
    BootloaderHost host(s);
    host.enterUpdateMode();
    s.device().setFaults(c.faults);
    EXPECT_EQ(host.handshake(), std::nullopt);  // only the echo came back
    s.device().setFaults({});
    EXPECT_EQ(host.handshake(), sim::kBootHandshakeReply);
  }
}

}  // namespace
}  // namespace navk
