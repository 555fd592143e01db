#include "app/tracing_driver.h"

#include <gtest/gtest.h>

#include "link/adapter_access.h"
#include "link/connection.h"
#include "link/exchange.h"
#include "sim/sim_world.h"

namespace navk {
namespace {

// Real adapters are traced from the program's side: what it sent, what it
// read back, and its waits.
TEST(TracingDriver, RecordsTheProgramsSideOfAnExchange) {
  VirtualClock clock;
  std::string error;
  auto world = sim::SimWorld::create(sim::SimConfig{}, clock, error);
  ASSERT_TRUE(world) << error;
  sim::WireTrace trace;
  app::TracingDriver driver(world->driver(), clock, trace);
  AdapterAccess link(driver, clock);
  link.setComPort(world->adapter(0).config().portId);
  RecordingConsole console;
  ASSERT_EQ(connectDevice(link, console, false, nullptr).status, ConnectStatus::Connected);
  driver.note("CBUS2/CBUS3 are not configured as GPIO");

  auto has = [&](const std::string& text) {
    for (const std::string& l : trace.lines()) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
  };
  // The listing opens nothing: the first handle is the line's.
  const std::string h = " H" + std::to_string(link.handle()) + " ";
  EXPECT_TRUE(has(h + "OPEN handle=" + std::to_string(link.handle())));
  EXPECT_TRUE(has(h + "CONFIG baud=2400"));
  EXPECT_TRUE(has(h + "PINS CBUS3..0=0011"));
  EXPECT_TRUE(has(" - WAIT 500"));
  EXPECT_TRUE(has(h + "WRITE 3: F0 FF EF"));
  EXPECT_TRUE(has(h + "READ 3/3: F0 FF EF"));
  EXPECT_TRUE(has(h + "READ 5/5: 17 00 2A 0E 4F"));
  EXPECT_TRUE(has(" - NOTE CBUS2/CBUS3 are not configured as GPIO"));

  world->adapter(0).unplug();
  std::uint8_t buf[3];
  link.AdapterRead(link.handle(), buf, 3);
  EXPECT_TRUE(has(h + "READ 3/ERR:"));
}

}  // namespace
}  // namespace navk
