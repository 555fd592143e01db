// Units of a station at once on the real libftdi1 and libusb: each thread
// with its own clock and its own FtdiDriver (its own libftdi1 and libusb
// contexts), as a station run of navkctl gives them.

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "cli/navkctl_process.h"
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

// The results column of a station run's summary table, by port ID.
std::map<std::string, std::string> summaryResults(const std::vector<std::string>& out) {
  std::map<std::string, std::string> results;
  bool inTable = false;
  for (const std::string& line : out) {
    inTable = inTable || line.rfind("port ", 0) == 0;
    std::istringstream words(line);
    std::string port, id, firmware, result;
    if (inTable && words >> port >> id >> firmware >> result && port != "port") results[port] = result;
  }
  return results;
}

// navkctl itself, as a station on more adapters than the window's open looks
// among, and then on the last of them alone.
TEST_F(EmulatedAdapterTest, NavkctlServesTwentyFiveAdaptersAtOnceAndReachesTheLastAlone) {
  constexpr int kAdapters = 25;
  for (int i = 0; i < kAdapters; ++i) {
    ChipConfig config;
    config.portId = 6001 + static_cast<std::uint32_t>(i);
    config.device.seed = 11 + static_cast<std::uint64_t>(i);
    bus.plug(config, i + 1);
  }
  test::TempDir dir;
  const test::NavkctlRun station = test::runNavkctl({"--port", "all", "connect", "read"}, dir);

  EXPECT_EQ(station.exitCode, 0) << station.err;
  const std::map<std::string, std::string> results = summaryResults(station.outLines());
  EXPECT_EQ(results.size(), static_cast<std::size_t>(kAdapters)) << station.out;
  for (int i = 0; i < kAdapters; ++i) {
    const std::string port = std::to_string(6001 + i);
    EXPECT_EQ(results.count(port) ? results.at(port) : "missing", "ok") << port;
  }

  const test::NavkctlRun single = test::runNavkctl({"--port", "6025", "connect", "read"}, dir);
  EXPECT_EQ(single.exitCode, 0) << single.err;
  EXPECT_NE(single.out.find("Mit Gerät verbunden. ID: 42"), std::string::npos) << single.out;
}

}  // namespace
}  // namespace navk::emulated
