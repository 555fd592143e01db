// The simulated world as the programs see it, and its wire trace.

#include <gtest/gtest.h>

#include <fstream>

#include "sim/wire_trace.h"
#include "support/sim_session.h"
#include "support/temp_dir.h"

namespace navk {
namespace {

TEST(SimWorld, AdaptersAppearAsTheOptionsSay) {
  struct Case {
    const char* options;
    std::vector<std::uint32_t> listed;  // port IDs the port search finds, in order
    std::size_t devices;
  };
  const Case cases[] = {
      {"", {sim::defaultPortId(0)}, 1},
      {"adapters=0", {}, 0},
      {"port=5/6,foreign=2,held=1", {5, 6}, 2},
      {"adapters=3,port=9,chip=ftx,devices=1", {9, sim::defaultPortId(1), sim::defaultPortId(2)}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    VirtualClock clock;
    std::string error;
    auto world = sim::SimWorld::create(*sim::parseSimOptions(c.options).config, clock, error);
    ASSERT_NE(world, nullptr) << error;
    AdapterAccess link(world->driver(), clock);
    std::vector<PortEntry> list;
    link.EnumerateAdapters(kSearchCapacity, list);
    std::vector<std::uint32_t> ids;
    for (const auto& e : list) ids.push_back(e.portId);
    EXPECT_EQ(ids, c.listed);
    std::size_t devices = 0;
    for (std::size_t i = 0; i < world->adapterCount(); ++i) devices += world->device(i) != nullptr;
    EXPECT_EQ(devices, c.devices);
  }
}

TEST(SimWorld, ForeignAdaptersComeFirstAndHeldOnesLast) {
  VirtualClock clock;
  std::string error;
  auto world = sim::SimWorld::create(*sim::parseSimOptions("foreign=1,held=1").config, clock, error);
  ASSERT_NE(world, nullptr);
  AdapterAccess link(world->driver(), clock);
  std::vector<PortEntry> list;
  ASSERT_EQ(link.EnumerateAdapters(kSearchCapacity, list), 1);
  EXPECT_EQ(list[0].deviceIndex, 1);
  std::uint32_t id = 0;
  EXPECT_EQ(link.ReadPortId(0, id), DriverStatus::NotSupported);
  EXPECT_EQ(link.ReadPortId(2, id), DriverStatus::DeviceNotOpened);
}

TEST(SimWorld, EachDeviceOnItsOwnAdapter) {
  test::SimSession s("adapters=2,hwid=42");
  s.world().device(1)->setHardwareId(7);
  const auto readId = [&](std::uint32_t port) {
    s.link.closeProgramHandle();
    s.link.setComPort(port);
    s.link.EnsureAdapterOpen();
    s.handle = s.link.handle();
    s.restartIntoSetup();
    const auto r = s.request(commandFrame(command::kConnect), request::kConnect);
    return r.valid() ? r.reply[1] * 256 + r.reply[2] : -1;
  };
  EXPECT_EQ(readId(sim::defaultPortId(1)), 7);
  EXPECT_EQ(readId(sim::defaultPortId(0)), 42);
}

// The trace of a connect: every kind of event, each line stamped in ms.
TEST(WireTrace, RecordsAConnectEventByEvent) {
  test::SimSession s;
  sim::WireTrace trace;
  s.world().setTrace(&trace);
  s.link.closeProgramHandle();
  s.link.EnsureAdapterOpen();
  s.handle = s.link.handle();
  s.restartIntoSetup();
  s.request(commandFrame(command::kConnect), request::kConnect);
  s.link.closeProgramHandle();

  std::string all;
  for (const auto& line : trace.lines()) all += line + "\n";
  for (const char* expected : {
           " A1 OPEN handle=",
           " A1 CONFIG baud=2400\n",
           " A1 CONFIG timeouts read=1500 write=0\n",
           " A1 PINS CBUS3..0=0111\n",
           " A1 PINS CBUS3..0=0011\n",
           " A1 NOTE device: held in reset\n",
           " - WAIT 500\n",
           " A1 PINS CBUS3..0=1111\n",
           " A1 NOTE device: restart into setup mode\n",
           " A1 PURGE rx tx\n",
           // 150 ms close, 500 + 250 + 50 ms restart; 4.167 ms a byte.
           "   950.000 A1 WRITE 3: F0 FF EF\n",
           "   962.501 A1 ECHO 3: F0 FF EF\n",
           "   965.501 A1 DEVICE 5: 17 00 2A 0E 4F\n",  // 3 ms to think
           "   962.501 A1 READ 3/3: F0 FF EF\n",
           "   986.336 A1 READ 5/5: 17 00 2A 0E 4F\n",
           " A1 CLOSE handle=",
       }) {
    EXPECT_NE(all.find(expected), std::string::npos) << "missing: " << expected << "\nin:\n" << all;
  }
}

TEST(WireTrace, GoesToAFile) {
  test::TempDir dir;
  const std::string path = dir.file("wire.trace");
  test::SimSession s;
  ASSERT_EQ(s.world().traceToFile(path), "");
  s.restartIntoSetup();
  s.request(commandFrame(command::kVersion), request::kVersion);
  const std::string text = test::readBytes(path);
  EXPECT_NE(text.find("A1 WRITE 3: 02 FF 01\n"), std::string::npos) << text;
  EXPECT_NE(text.find("A1 READ 5/5: 17 00 2A 0E 4F\n"), std::string::npos) << text;
  EXPECT_NE(s.world().traceToFile(dir.file("no/such/folder")), "");
}

}  // namespace
}  // namespace navk
