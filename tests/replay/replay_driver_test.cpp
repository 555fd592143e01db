#include "replay/replay_driver.h"

#include <gtest/gtest.h>

#include "link/adapter_access.h"
#include "sim/sim_options.h"
#include "sim/sim_world.h"
#include "sim/wire_trace.h"

namespace navk::replay {
namespace {

TraceFile parsed(const std::string& text) {
  TraceParse p = parseTrace(text);
  EXPECT_TRUE(p.ok()) << p.error;
  return p.ok() ? std::move(*p.trace) : TraceFile{};
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

TEST(ReplayDriver, ListsTheRecordedAdaptersWithTheirPortIds) {
  // Recorded: the port search on a simulated world with two units and one
  // adapter another program holds.
  VirtualClock recordClock;
  const auto options = sim::parseSimOptions("fast,adapters=2,port=1111,held=1");
  ASSERT_TRUE(options.ok()) << options.error;
  std::string error;
  const auto world = sim::SimWorld::create(*options.config, recordClock, error);
  ASSERT_TRUE(world) << error;
  sim::WireTrace trace;
  world->setTrace(&trace);
  AdapterAccess recording(world->driver(), recordClock);
  std::vector<PortEntry> recorded;
  recording.EnumerateAdapters(50, recorded);
  ASSERT_EQ(recorded.size(), 2u);

  VirtualClock clock;
  ReplayDriver driver(parsed(joined(trace.lines())), clock);
  AdapterAccess replayed(driver, clock);
  std::vector<PortEntry> listed;
  replayed.EnumerateAdapters(50, listed);
  ASSERT_EQ(listed.size(), recorded.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(listed[i].portId, recorded[i].portId);
    EXPECT_EQ(listed[i].deviceIndex, recorded[i].deviceIndex);
  }
  EXPECT_EQ(listed[0].portId, 1111u);
  EXPECT_EQ(driver.finish(), std::nullopt);
}

TEST(ReplayDriver, ReadsComeBackAsAndWhenRecorded) {
  VirtualClock clock;
  clock.advance(std::chrono::seconds(7));  // the replay starts later than the recording did
  ReplayDriver driver(parsed("   100.000 H1 OPEN handle=1 index=0\n"
                             "   110.000 H1 READ 5/2: 17 00\n"
                             "  1610.000 H1 READ 3/0:\n"
                             "  1611.000 H1 READ 3/ERR:\n"),
                      clock);
  AdapterHandle h = 0;
  ASSERT_EQ(driver.open(0, h), DriverStatus::Ok);
  EXPECT_EQ(h, 1u);
  std::uint8_t buffer[5] = {};
  std::uint32_t received = 99;
  EXPECT_EQ(driver.read(h, buffer, 5, received), DriverStatus::Ok);
  EXPECT_EQ(received, 2u);
  EXPECT_EQ(buffer[0], 0x17);
  EXPECT_EQ(clock.now(), std::chrono::milliseconds(7010)) << "the short read came back 10 ms after the open";
  EXPECT_EQ(driver.read(h, buffer, 3, received), DriverStatus::Ok);
  EXPECT_EQ(received, 0u);
  EXPECT_EQ(clock.now(), std::chrono::milliseconds(8510)) << "the empty read waited out its time-out";
  EXPECT_EQ(driver.read(h, buffer, 3, received), DriverStatus::IoError);
  EXPECT_EQ(driver.finish(), std::nullopt);
}

TEST(ReplayDriver, AfterTheFirstDifferenceEveryCallFailsAndItIsToldOnce) {
  VirtualClock clock;
  ReplayDriver driver(parsed("     0.000 A1 OPEN handle=4\n"
                             "     0.100 A1 ECHO 1: 00\n"
                             "     0.200 A1 PURGE rx tx\n"
                             "     0.300 A1 WRITE 1: 0D\n"),
                      clock);
  std::vector<std::string> told;
  driver.setReporter([&told](const std::string& line) { told.push_back(line); });
  AdapterHandle h = 0;
  ASSERT_EQ(driver.open(0, h), DriverStatus::Ok);
  EXPECT_EQ(driver.purge(h, kPurgeRx), DriverStatus::IoError);
  std::uint32_t n = 0;
  const std::uint8_t byte = 0x0D;
  EXPECT_EQ(driver.write(h, &byte, 1, n), DriverStatus::IoError) << "matches the recording, but too late";
  EXPECT_EQ(driver.createDeviceInfoList(n), DriverStatus::IoError);
  EXPECT_EQ(driver.close(h), DriverStatus::IoError);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "Wiedergabe weicht ab in Zeile 3: aufgezeichnet PURGE rx tx, Programm PURGE rx");
  EXPECT_EQ(driver.finish()->line, 3);
  EXPECT_EQ(told.size(), 1u);
}

TEST(ReplayDriver, PinChangesMatchBothTraceKinds) {
  // The simulator writes a pin change only when a level changes; a real
  // adapter's trace has every call.
  VirtualClock clock;
  ReplayDriver sim(parsed("     0.000 A1 OPEN handle=1\n"
                          "     0.100 A1 PINS CBUS3..0=0111\n"
                          "     0.200 A1 CLOSE handle=1\n"),
                   clock);
  AdapterHandle h = 0;
  ASSERT_EQ(sim.open(0, h), DriverStatus::Ok);
  EXPECT_EQ(sim.setBitMode(h, 0xF7, kBitModeCbusBitBang), DriverStatus::Ok);
  EXPECT_EQ(sim.setBitMode(h, 0xF7, kBitModeCbusBitBang), DriverStatus::Ok) << "no change, so not in the trace";
  std::uint8_t pins = 0;
  EXPECT_EQ(sim.getBitMode(h, pins), DriverStatus::Ok);
  EXPECT_EQ(pins, 0x07);
  EXPECT_EQ(sim.close(h), DriverStatus::Ok);
  EXPECT_EQ(sim.finish(), std::nullopt);

  ReplayDriver real(parsed("     0.000 H1 OPEN handle=1 index=0\n"
                           "     0.100 H1 PINS CBUS3..0=1111\n"
                           "     0.200 H1 PINS CBUS3..0=0011\n"),
                    clock);
  ASSERT_EQ(real.open(0, h), DriverStatus::Ok);
  EXPECT_EQ(real.setBitMode(h, 0xFF, kBitModeCbusBitBang), DriverStatus::Ok);
  EXPECT_EQ(real.setBitMode(h, 0xF7, kBitModeCbusBitBang), DriverStatus::IoError);
  EXPECT_EQ(real.finish()->program, "PINS CBUS3..0=0111");
}

}  // namespace
}  // namespace navk::replay
