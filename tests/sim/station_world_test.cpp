// A station's simulated world: one thread per unit, each on its own clock,
// its own view of the driver and its own trace.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device/device_operations.h"
#include "device/session.h"
#include "sim/sim_driver_view.h"
#include "sim/sim_options.h"
#include "sim/sim_world.h"
#include "sim/wire_trace.h"
#include "support/scripted_dialogs.h"

namespace navk {
namespace {

class SilentConsole : public Console {
 public:
  void append(const std::string&) override {}
  void clear() override {}
};

std::unique_ptr<sim::SimWorld> stationWorld(const std::string& options, Clock& listingClock) {
  std::string error;
  auto world = sim::SimWorld::createStation(*sim::parseSimOptions(options).config, listingClock, error);
  EXPECT_NE(world, nullptr) << error;
  return world;
}

// What one unit's thread does: connect and read through the device
// operations, as navkctl's `connect read` does.
struct UnitResult {
  bool connected = false;
  bool read = false;
  Clock::Duration took{0};
};

UnitResult connectAndRead(sim::SimWorld& world, std::size_t unit) {
  sim::SimDriverView view(world.simDriver());
  AdapterAccess link(view, world.unitClock(unit));
  link.setComPort(world.adapter(unit).config().portId);
  SilentConsole console;
  test::ScriptedDialogs dialogs;
  Session session(link, console, dialogs);
  DeviceView deviceView;
  DeviceOperations ops(session, deviceView);
  const Clock::TimePoint start = link.clock().now();
  UnitResult r;
  r.connected = ops.connect().status == ConnectStatus::Connected;
  r.read = ops.readAll();
  r.took = link.clock().now() - start;
  link.closeProgramHandle();
  return r;
}

TEST(StationWorld, UnitsInTheirOwnThreadsTakeTheTimeOfOneAndTraceOnlyThemselves) {
  VirtualClock listing;
  auto world = stationWorld("fast,adapters=4,unit3.fault=silent", listing);
  ASSERT_NE(world, nullptr);
  std::vector<std::unique_ptr<sim::WireTrace>> traces;
  for (std::size_t i = 0; i < 4; ++i) {
    traces.push_back(std::make_unique<sim::WireTrace>());
    world->simDriver().setAdapterTrace(world->adapter(i), traces.back().get());
  }

  std::vector<UnitResult> results(4);
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < 4; ++i) threads.emplace_back([&, i] { results[i] = connectAndRead(*world, i); });
  }

  // The same run on a world of one unit, for the time it takes alone.
  VirtualClock aloneClock;
  auto alone = stationWorld("fast", aloneClock);
  const UnitResult lone = connectAndRead(*alone, 0);
  ASSERT_TRUE(lone.connected && lone.read);

  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const bool faulty = i == 2;
    EXPECT_EQ(results[i].connected, !faulty);
    EXPECT_EQ(results[i].read, !faulty);
    if (!faulty) {
      EXPECT_EQ(results[i].took, lone.took);  // no unit's waits land on another's clock
    }

    const std::string own = " A" + std::to_string(i + 1) + " ";
    int writes = 0;
    for (const std::string& line : traces[i]->lines()) {
      const bool ownLine = line.find(own) != std::string::npos;
      EXPECT_TRUE(ownLine || line.find(" - WAIT ") != std::string::npos) << line;
      writes += line.find(own + "WRITE ") != std::string::npos;
    }
    EXPECT_GT(writes, 0);
  }
  EXPECT_EQ(listing.now(), Clock::TimePoint{0});  // the listing clock never ran
}

// A view lists once and keeps to that list: an adapter that vanishes after
// the listing does not move the one this unit is about to open.
TEST(StationWorld, AViewOpensTheAdapterItListedEvenWhenAnEarlierOneVanishes) {
  VirtualClock listing;
  auto world = stationWorld("fast,adapters=3", listing);
  ASSERT_NE(world, nullptr);
  sim::SimDriverView view(world->simDriver());
  std::uint32_t count = 0;
  ASSERT_EQ(view.createDeviceInfoList(count), DriverStatus::Ok);
  ASSERT_EQ(count, 3u);

  world->adapter(0).unplug();  // another unit's adapter is pulled out

  AdapterHandle handle = 0;
  ASSERT_EQ(view.open(1, handle), DriverStatus::Ok);
  EXPECT_EQ(world->simDriver().adapterOf(handle), &world->adapter(1));
  EXPECT_EQ(view.open(0, handle), DriverStatus::DeviceNotFound);  // the vanished one
}

TEST(StationWorld, EachUnitRunsOnItsOwnClockWithItsOwnOptions) {
  VirtualClock listing;
  auto world = stationWorld("fast,adapters=3,unit2.fault=nowrite,unit3.hwid=300", listing);
  ASSERT_NE(world, nullptr);
  EXPECT_NE(&world->unitClock(0), &world->unitClock(1));
  EXPECT_NE(&world->unitClock(0), static_cast<Clock*>(&listing));
  EXPECT_FALSE(world->device(0)->faults().writesIgnored);
  EXPECT_TRUE(world->device(1)->faults().writesIgnored);
  EXPECT_EQ(world->device(2)->hardwareId(), 300);
  EXPECT_EQ(world->device(1)->hardwareId(), 42);

  // The plain world keeps one clock for all, as a single program needs.
  std::string error;
  auto single = sim::SimWorld::create(*sim::parseSimOptions("fast,adapters=2").config, listing, error);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(&single->unitClock(1), static_cast<Clock*>(&listing));
}

}  // namespace
}  // namespace navk
