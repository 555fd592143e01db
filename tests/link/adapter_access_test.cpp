/*
 * Tests AdapterAccess over a SimulatedDriver on a virtual clock. The areas covered are the port ID
 * derived from two EEPROM words, listing adapters and opening them by port ID, how far a listing
 * reaches, and reads, writes, CBUS pin control and closing. The fixture adds simulated adapters,
 * each with a chip type, a port ID and a flag saying whether another program holds it. Tests then
 * inspect the driver's adapters and the elapsed virtual time. Because the clock is virtual,
 * timeouts and drain waits are checked as exact or bounded milliseconds.
 */
#include "link/adapter_access.h"

#include <gtest/gtest.h>

#include "sim/sim_driver.h"
#include "sim/wire_trace.h"
#include "support/scripted_device.h"

namespace navk {
namespace {

using sim::SimAdapterConfig;
using sim::SimulatedDriver;

TEST(ChipId, DerivedFromBothEepromWords) {
  struct Case {
    std::uint32_t word43, word44, portId;
  };
  // Worked out by hand: swap the bytes of each word, join them, shuffle the
  // bits of every byte, XOR the constant.
  const Case cases[] = {
      {0x0000, 0x0000, 0xA5F0F7D1u},  // 2784032721, above 2^31 - 1
      {0x0001, 0x8000, 0xA7F0F7F1u},
      {0x1234, 0x5678, 0xBCB86B9Cu},
      {0xFFFF, 0xFFFF, 0x5A0F082Eu},
      {0xA5A5, 0x0F0F, 0x96C33412u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chipIdFromEepromWords(c.word43, c.word44), c.portId) << std::hex << c.word43 << " " << c.word44;
    // The simulator's reverse mapping must give back the same two words, so each case checks both
    // directions.
    const auto words = sim::eepromWordsForPortId(c.portId);
    EXPECT_EQ(words.word43, c.word43);
    EXPECT_EQ(words.word44, c.word44);
  }
}

class AdapterAccessTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  SimulatedDriver driver{clock};
  AdapterAccess link{driver, clock};

  sim::SimAdapter& add(std::uint32_t portId, ChipType type = ChipType::Ft232R, bool held = false) {
    return driver.addAdapter(SimAdapterConfig{type, portId, held});
  }
};

TEST_F(AdapterAccessTest, ListsUsableAdaptersInDeviceIndexOrder) {
  // The four adapters take driver indices 0 to 3. Only indices 0 and 3 are listed, and listed
  // entries keep their driver index rather than being renumbered.
  add(4000000000u);
  add(99, ChipType::Ft2232H);      // dual-channel chip: never listed
  add(55, ChipType::Ft232R, true);  // held by another program: cannot be opened
  add(17, ChipType::FtXSeries);

  std::vector<PortEntry> list;
  ASSERT_EQ(link.EnumerateAdapters(kSearchCapacity, list), 2);
  EXPECT_EQ(list[0].portId, 4000000000u);
  EXPECT_EQ(list[0].deviceIndex, 0);
  EXPECT_EQ(list[1].portId, 17u);
  EXPECT_EQ(list[1].deviceIndex, 3);

  std::uint32_t id = 0;
  // Index 1, the dual-channel chip, is not supported; index 2, the held one, cannot be opened.
  EXPECT_EQ(link.ReadPortId(1, id), DriverStatus::NotSupported);
  EXPECT_EQ(link.ReadPortId(2, id), DriverStatus::DeviceNotOpened);
  // Listing leaves nothing open behind it.
  for (auto& a : driver.adapters()) EXPECT_FALSE(a->isOpen());
}

TEST_F(AdapterAccessTest, ListingReadsTheChipIdsWithoutOpeningAnAdapter) {
  add(7);
  add(8, ChipType::FtXSeries);
  sim::WireTrace trace;
  // The trace records the driver calls made while listing, and no line may contain OPEN.
  driver.setTrace(&trace);
  std::vector<PortEntry> list;
  ASSERT_EQ(link.EnumerateAdapters(kSearchCapacity, list), 2);
  driver.setTrace(nullptr);
  for (const std::string& line : trace.lines()) EXPECT_EQ(line.find("OPEN"), std::string::npos) << line;
}

TEST_F(AdapterAccessTest, NoAdapterListsNothingAndOpensNothing) {
  std::vector<PortEntry> list;
  EXPECT_EQ(link.EnumerateAdapters(kSearchCapacity, list), 0);
  // OpenAdapter returns handle 0 when no adapter matches the port ID.
  EXPECT_EQ(link.OpenAdapter(1, kBaudRate), 0u);
}

TEST_F(AdapterAccessTest, OpenFindsOnlyAmongTheFirstTwenty) {
  // Port IDs 1000 to 1024 are all listed, but only the first twenty, 1000 to 1019, can be opened
  // by port ID.
  for (std::uint32_t i = 0; i < 25; ++i) add(1000 + i);
  std::vector<PortEntry> list;
  EXPECT_EQ(link.EnumerateAdapters(kSearchCapacity, list), 25);
  const AdapterHandle twentieth = link.OpenAdapter(1019, kBaudRate);
  EXPECT_NE(twentieth, 0u);
  link.CloseAdapter(twentieth);
  EXPECT_EQ(link.OpenAdapter(1020, kBaudRate), 0u);
}

// The window lists 50 adapters and opens only among the first 20 listed; an
// adapter held elsewhere is not listed, so whether its open reaches the 25th
// adapter depends on how many before it others hold. navkctl's reach lists
// every adapter and opens the 25th whatever others hold.
TEST_F(AdapterAccessTest, HowFarTheListingReachesDecidesAloneWhatIsListedAndOpened) {
  // Sixty adapters with port IDs 1000 to 1059, so port ID 1024 is the 25th.
  for (std::uint32_t i = 0; i < 60; ++i) add(1000 + i);
  AdapterAccess others{driver, clock};  // other units of a station, on adapters of their own
  struct Case {
    ListingReach reach;
    int listed;
    int heldBefore;
    bool opensTheTwentyFifth;
  };
  // The window lists at most 50 and opens among the first 20 listed. With 1000 to 1004 held
  // elsewhere they are not listed, so 1024 moves up to 20th place and opens. Every-adapter reach
  // lists all free adapters: 60, or 55 with five held.
  const Case cases[] = {
      {ListingReach::WindowLists, 50, 0, false},
      {ListingReach::WindowLists, 50, 5, true},
      {ListingReach::EveryAdapter, 60, 0, true},
      {ListingReach::EveryAdapter, 55, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reach == ListingReach::WindowLists ? "window" : "every adapter") + ", held " +
                 std::to_string(c.heldBefore));
    std::vector<AdapterHandle> held;
    for (int k = 0; k < c.heldBefore; ++k) held.push_back(others.OpenAdapter(1000 + k, kBaudRate));
    link.setReach(c.reach);
    std::vector<PortEntry> list;
    // Each reach sets its own search capacity, which is passed in here.
    EXPECT_EQ(link.EnumerateAdapters(link.searchCapacity(), list), c.listed);
    const AdapterHandle h = link.OpenAdapter(1024, kBaudRate);
    EXPECT_EQ(h != 0, c.opensTheTwentyFifth);
    if (h != 0) {
      EXPECT_EQ(driver.adapterOf(h)->config().portId, 1024u);
      link.CloseAdapter(h);
    }
    // The held adapters are released after each case, so the next case starts with none held.
    for (AdapterHandle k : held) others.CloseAdapter(k);
  }
}

TEST_F(AdapterAccessTest, OpenPicksThePortIdWhateverItsPlace) {
  add(5);
  auto& second = add(6);
  // Opening selects by port ID, not by position in the list.
  const AdapterHandle h = link.OpenAdapter(6, kBaudRate);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(driver.adapterOf(h), &second);
}

TEST_F(AdapterAccessTest, EnsureOpenReportsOnlyRealAttempts) {
  add(7);
  std::vector<bool> outcomes;
  // The observer is called once for each real open attempt, with its outcome.
  link.setOpenObserver([&](bool opened) { outcomes.push_back(opened); });

  link.setComPort(8);
  // Port ID 8 matches no adapter, so this is a failed attempt, reported as false.
  link.EnsureAdapterOpen();
  EXPECT_FALSE(link.isOpen());
  link.setComPort(7);
  link.EnsureAdapterOpen();
  const AdapterHandle first = link.handle();
  link.EnsureAdapterOpen();  // already open: no reopen, no new colour
  EXPECT_EQ(link.handle(), first);
  EXPECT_EQ(outcomes, (std::vector<bool>{false, true}));
}

TEST_F(AdapterAccessTest, ReadReturnsWhatArrivedWithinTheTimeout) {
  auto& adapter = add(7);
  test::ScriptedDevice device;
  device.answer = {1, 2, 3};
  // The scripted device answers 1, 2, 3 after the frame is written.
  adapter.plug(&device);
  const AdapterHandle h = link.OpenAdapter(7, kBaudRate);

  const std::uint8_t frame[3] = {0x0D, 0xFF, 0x0C};
  ASSERT_EQ(link.AdapterWrite(h, frame, 3), 0);
  std::uint8_t buf[8] = {};
  EXPECT_EQ(link.AdapterRead(h, buf, 3), 3);  // the echo
  EXPECT_EQ(buf[0], 0x0D);
  const auto before = clock.now();
  // Five bytes are asked for but only three arrive. The three come back after the full 1500 ms on
  // the virtual clock.
  EXPECT_EQ(link.AdapterRead(h, buf, 5), 3);
  EXPECT_EQ(buf[2], 3);
  EXPECT_EQ(toMs(clock.now() - before), 1500);
}

TEST_F(AdapterAccessTest, CbusPinsChangeOnlyTheSelectedOnes) {
  auto& adapter = add(7, ChipType::Ft232R);
  const AdapterHandle h = link.OpenAdapter(7, kBaudRate);
  // After both lows the pins read 0x03. Raising CBUS3 adds 0x08 for 0x0B, and raising CBUS2 adds
  // 0x04 for 0x0F.
  ASSERT_EQ(link.SetCbusPins(h, kCbusAllOutputs, kCbus3Low), 0);
  ASSERT_EQ(link.SetCbusPins(h, kCbusAllOutputs, kCbus2Low), 0);
  EXPECT_EQ(adapter.pins(), 0x03);
  ASSERT_EQ(link.SetCbusPins(h, kCbusAllOutputs, kCbus3High), 0);
  EXPECT_EQ(adapter.pins(), 0x0B);  // CBUS3 up, CBUS0..2 as read before
  ASSERT_EQ(link.SetCbusPins(h, kCbusAllOutputs, kCbus2High), 0);
  EXPECT_EQ(adapter.pins(), 0x0F);
  // Handle 0 names no open adapter and gives -1.
  EXPECT_EQ(link.SetCbusPins(0, kCbusAllOutputs, kCbus2High), -1);
}

TEST_F(AdapterAccessTest, WriteResultsTellErrorsApart) {
  auto& adapter = add(7);
  const AdapterHandle h = link.OpenAdapter(7, kBaudRate);
  const std::uint8_t bytes[3] = {1, 2, 3};
  EXPECT_EQ(link.AdapterWrite(h, bytes, 3), 0);
  // From here a three-byte write gets only two bytes out. It returns -2, a later write returns -2
  // again, and a read returns -1.
  adapter.unplugAfterBytes(2);
  EXPECT_EQ(link.AdapterWrite(h, bytes, 3), -2);  // short write wins over the error
  EXPECT_EQ(link.AdapterWrite(h, bytes, 3), -2);
  std::uint8_t buf[3];
  EXPECT_EQ(link.AdapterRead(h, buf, 3), -1);
}

TEST_F(AdapterAccessTest, CloseGivesUpOnAQueueThatNeverDrains) {
  auto& adapter = add(7);
  const AdapterHandle h = link.OpenAdapter(7, kBaudRate);
  // The transmit queue never empties. Close stops waiting after kDrainLimitMs, polling every
  // kDrainPollMs, then settles; it still reports Ok and the adapter ends closed.
  adapter.setTransmitStuck(true);
  const auto before = clock.now();
  EXPECT_EQ(link.CloseAdapter(h), DriverStatus::Ok);
  const auto waited = toMs(clock.now() - before);
  EXPECT_GE(waited, kDrainLimitMs);
  EXPECT_LE(waited, kDrainLimitMs + kDrainPollMs + kCloseSettleMs);
  EXPECT_FALSE(adapter.isOpen());
}

TEST_F(AdapterAccessTest, CloseWaitsForPendingBytesThenSettles) {
  auto& adapter = add(7);
  const AdapterHandle h = link.OpenAdapter(7, kBaudRate);
  const std::uint8_t bytes[24] = {};
  link.AdapterWrite(h, bytes, 24);  // 24 bytes take 100 ms on the line
  const auto before = clock.now();
  link.CloseAdapter(h);
  const auto waited = toMs(clock.now() - before);
  EXPECT_GE(waited, 100 + kCloseSettleMs);
  // The drain is polled, so the wait ends within two poll intervals past the 100 ms plus the
  // settle time.
  EXPECT_LT(waited, 100 + kCloseSettleMs + 2 * kDrainPollMs);
  EXPECT_FALSE(adapter.isOpen());
}

}  // namespace
}  // namespace navk
