// Units of a station at once on the real libftdi1 and libusb: each thread
// with its own clock and its own FtdiDriver (its own libftdi1 and libusb
// contexts), as a station run of navkctl gives them.

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "emulated/emulated_fixture.h"

namespace navk::emulated {
namespace {

// One unit's whole stack, from the device operations down to its driver.
struct Unit {
  explicit Unit(DeviceHolders& holders) : driver(clock, holders) {}

  RealClock clock;
  FtdiDriver driver;
  AdapterAccess link{driver, clock};
  RecordingConsole console;
  test::ScriptedDialogs dialogs;
  Session session{link, console, dialogs};
  DeviceView view;
  DeviceOperations ops{session, view};
  bool connected = false;
  bool read = false;
};

TEST_F(EmulatedAdapterTest, TwoUnitsConnectAndReadAtOnceEachThroughItsOwnDriver) {
  std::vector<EmulatedAdapter*> adapters;
  for (int i = 0; i < 2; ++i) {
    ChipConfig config;
    config.portId = 5001 + static_cast<std::uint32_t>(i);
    config.device.hardwareId = static_cast<std::uint16_t>(100 + i);
    config.device.seed = 7 + static_cast<std::uint64_t>(i);
    adapters.push_back(&bus.plug(config, i + 1));
  }
  std::vector<std::unique_ptr<Unit>> units;
  for (int i = 0; i < 2; ++i) units.push_back(std::make_unique<Unit>(bus));

  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < units.size(); ++i) {
      threads.emplace_back([&, i] {
        Unit& u = *units[i];
        u.link.setComPort(5001 + static_cast<std::uint32_t>(i));
        u.connected = u.ops.connect().status == ConnectStatus::Connected;
        u.read = u.ops.readAll();
        u.link.closeProgramHandle();
      });
    }
  }

  for (std::size_t i = 0; i < units.size(); ++i) {
    SCOPED_TRACE(i);
    const Unit& u = *units[i];
    EXPECT_TRUE(u.connected);
    EXPECT_TRUE(u.read);
    const std::string greeting = "Mit Gerät verbunden. ID: " + std::to_string(100 + i);
    EXPECT_NE(std::find(u.console.lines.begin(), u.console.lines.end(), greeting), u.console.lines.end());
    // Each read its own device's parameters and its own measurement.
    ParameterBlock expected{};
    std::copy_n(adapters[i]->chip().device()->state().memory.begin(), expected.size(), expected.begin());
    EXPECT_EQ(u.session.block, expected);
    EXPECT_EQ(u.ops.lastReply().identity.hardwareId, 100 + i);
  }
  EXPECT_NE(units[0]->ops.lastReply().live.p0, units[1]->ops.lastReply().live.p0);
}

}  // namespace
}  // namespace navk::emulated
