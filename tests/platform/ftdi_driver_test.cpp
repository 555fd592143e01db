#include "platform/ftdi_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/adapter_access.h"

namespace navk {
namespace {

// These run on machines without any adapter (and without USB at all): the
// real backend must then list nothing, refuse everything cleanly and never
// crash. Where an FTDI device happens to be attached, the checks that would
// touch it are skipped.
class FtdiDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver.setDiagnosticSink([this](const std::string& line) { diagnostics.push_back(line); });
  }

  VirtualClock clock;
  FtdiDriver driver{clock};
  std::vector<std::string> diagnostics;
};

TEST_F(FtdiDriverTest, IndicesOutsideTheListAndUnknownHandlesAreRefused) {
  std::uint32_t count = 12345;
  const DriverStatus listed = driver.createDeviceInfoList(count);
  if (!ok(listed)) {
    EXPECT_EQ(count, 0u);
  }
  const int past = static_cast<int>(count);

  DeviceDetail detail;
  EXPECT_EQ(driver.getDeviceInfoDetail(past, detail), DriverStatus::DeviceNotFound);
  EXPECT_EQ(driver.getDeviceInfoDetail(-1, detail), DriverStatus::DeviceNotFound);
  std::uint16_t peeked = 0;
  EXPECT_EQ(driver.peekEeprom(past, 0x43, peeked), DriverStatus::DeviceNotFound);
  EXPECT_EQ(driver.peekEeprom(-1, 0x43, peeked), DriverStatus::DeviceNotFound);
  AdapterHandle h = 77;
  EXPECT_EQ(driver.open(past, h), DriverStatus::DeviceNotFound);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(driver.open(-1, h), DriverStatus::DeviceNotFound);

  // No handle was ever given out, so none works, 0 included.
  for (AdapterHandle bad : {AdapterHandle{0}, AdapterHandle{1}, AdapterHandle{0xFFFFFFFF}}) {
    std::uint16_t word = 0;
    std::uint32_t n = 0, rx = 0, tx = 0, ev = 0;
    std::uint8_t bytes[4] = {};
    std::uint8_t pins = 0;
    EXPECT_EQ(driver.readEeprom(bad, 0x43, word), DriverStatus::InvalidHandle);
    EXPECT_EQ(driver.setBaudRate(bad, 2400), DriverStatus::InvalidHandle);
    EXPECT_EQ(driver.setDataCharacteristics(bad, DataBits::Eight, StopBits::One, Parity::None),
              DriverStatus::InvalidHandle);
    EXPECT_EQ(driver.setFlowControl(bad, FlowControl::None, 0, 0), DriverStatus::InvalidHandle);
    EXPECT_EQ(driver.setTimeouts(bad, 1500, 0), DriverStatus::InvalidHandle);
    EXPECT_EQ(driver.write(bad, bytes, 3, n), DriverStatus::InvalidHandle);
    EXPECT_EQ(driver.read(bad, bytes, 3, n), DriverStatus::InvalidHandle);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(driver.purge(bad, kPurgeRx | kPurgeTx), DriverStatus::InvalidHandle);
    EXPECT_EQ(driver.getStatus(bad, rx, tx, ev), DriverStatus::InvalidHandle);
    EXPECT_EQ(driver.getBitMode(bad, pins), DriverStatus::InvalidHandle);
    EXPECT_EQ(driver.setBitMode(bad, 0xF8, kBitModeCbusBitBang), DriverStatus::InvalidHandle);
    EXPECT_EQ(driver.close(bad), DriverStatus::InvalidHandle);
    EXPECT_EQ(driver.cbusConfig(bad), CbusConfig::Unknown);
  }
  // A read on no handle must not sit out a time-out.
  EXPECT_EQ(clock.now(), Clock::Duration{0});
  EXPECT_TRUE(diagnostics.empty());
}

TEST_F(FtdiDriverTest, WithNoAdapterTheAdapterLayerListsAndOpensNothing) {
  std::uint32_t count = 0;
  driver.createDeviceInfoList(count);
  if (count > 0) GTEST_SKIP() << "an FTDI device is attached; not touching it from a unit test";

  AdapterAccess link(driver, clock);
  std::vector<PortEntry> list;
  EXPECT_EQ(link.EnumerateAdapters(kSearchCapacity, list), 0);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(link.OpenAdapter(1, kBaudRate), 0u);
  link.EnsureAdapterOpen();
  EXPECT_FALSE(link.isOpen());
  // Listing again after a failed start of libusb tries again and stays calm.
  EXPECT_EQ(link.EnumerateAdapters(kSearchCapacity, list), 0);
  EXPECT_TRUE(diagnostics.empty());
}

}  // namespace
}  // namespace navk
