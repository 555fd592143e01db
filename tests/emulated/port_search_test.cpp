// The port search reads every adapter's chip-ID words without taking the
// adapter, leaves out adapters other programs hold, and only the adapter
// opened for use is detached from ftdi_sio, until it is closed.

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <ostream>
#include <cstdio>
#include <string>

#include "emulated/emulated_fixture.h"

namespace navk::emulated {
namespace {

TEST_F(EmulatedAdapterTest, SearchListsUsableAdaptersInPortOrderByTheirEepromChipId) {
  EmulatedAdapter& r = plug(4000000000u, 3, ChipKind::Ft232R);
  EmulatedAdapter& x = plug(17, 1, ChipKind::FtX);
  EmulatedAdapter& dual = plug(99, 2, ChipKind::Ft2232H);  // an FTDI product without CBUS bit-bang
  bus.plugOtherMaker(4);

  EXPECT_EQ(search(), (std::vector<std::uint32_t>{17, 4000000000u}));
  EXPECT_EQ(console.lines, (std::vector<std::string>{"------ Suche Ports ------", "2 Ports gefunden:",
                                                     "1. port-ID: 17", "2. port-ID: 4000000000",
                                                     "-----------------------------------"}));
  // Nothing was taken from ftdi_sio on the way, not even for a moment.
  for (EmulatedAdapter* a : {&r, &x, &dual}) {
    EXPECT_EQ(a->node().detaches(), 0) << a->name();
    EXPECT_EQ(a->node().owner(), InterfaceOwner::SerialDriver) << a->name();
    EXPECT_EQ(a->sysfsDriver(), "ftdi_sio") << a->name();
  }
  EXPECT_TRUE(hints.empty());
}

TEST_F(EmulatedAdapterTest, OnlyTheAdapterInUseLeavesFtdiSioAndGetsItBackOnClose) {
  EmulatedAdapter& first = plug(1001, 1);
  EmulatedAdapter& second = plug(1002, 2);
  ASSERT_EQ(search(), (std::vector<std::uint32_t>{1001, 1002}));

  link.setComPort(1002);
  link.EnsureAdapterOpen();
  ASSERT_TRUE(link.isOpen());
  EXPECT_EQ(second.node().owner(), InterfaceOwner::ThisProgram);
  EXPECT_EQ(second.sysfsDriver(), "usbfs");
  EXPECT_EQ(first.node().owner(), InterfaceOwner::SerialDriver);
  EXPECT_EQ(first.node().detaches(), 0);

  // A search while it is open gives it up first, and lists both again.
  EXPECT_EQ(search(), (std::vector<std::uint32_t>{1001, 1002}));
  EXPECT_FALSE(link.isOpen());
  EXPECT_EQ(second.node().owner(), InterfaceOwner::SerialDriver);
  EXPECT_EQ(second.sysfsDriver(), "ftdi_sio");
  EXPECT_EQ(second.node().detaches(), 1);
  EXPECT_EQ(second.node().attaches(), 1);
  EXPECT_EQ(first.node().detaches(), 0);
}

// Two ways another program holds an adapter: through its /dev/ttyUSBn while
// ftdi_sio has it, or by claiming it through libusb.
enum class HeldBy { TerminalProgram, LibusbProgram };

void PrintTo(HeldBy by, std::ostream* os) {
  *os << (by == HeldBy::TerminalProgram ? "a terminal program" : "a libusb program");
}

class HeldAdapter : public EmulatedAdapterTest, public ::testing::WithParamInterface<HeldBy> {
 protected:
  void hold(EmulatedAdapter& a) {
    if (GetParam() == HeldBy::TerminalProgram) {
      bus.setSerialPortOpenElsewhere(a, true);
    } else {
      a.node().claimByOtherProgram();
    }
  }
  InterfaceOwner heldOwner() const {
    return GetParam() == HeldBy::TerminalProgram ? InterfaceOwner::SerialDriver : InterfaceOwner::OtherProgram;
  }
};

TEST_P(HeldAdapter, IsNeitherListedNorOpenedNorDetached) {
  EmulatedAdapter& held = plug(2001, 1);
  plug(2002, 2);
  hold(held);

  EXPECT_EQ(search(), std::vector<std::uint32_t>{2002});
  DeviceDetail detail;
  ASSERT_TRUE(ok(driver.getDeviceInfoDetail(0, detail)));
  EXPECT_EQ(detail.flags & 1u, 1u) << "the device list does not say it is open elsewhere";
  ASSERT_TRUE(ok(driver.getDeviceInfoDetail(1, detail)));
  EXPECT_EQ(detail.flags & 1u, 0u);
  link.setComPort(2001);
  link.EnsureAdapterOpen();
  EXPECT_FALSE(link.isOpen());
  EXPECT_EQ(held.node().owner(), heldOwner());
  EXPECT_EQ(held.node().detaches(), GetParam() == HeldBy::LibusbProgram ? 1 : 0);  // the other program's
  EXPECT_TRUE(hints.empty());
}

TEST_P(HeldAdapter, TakenAfterTheListingIsStillNotOpened) {
  EmulatedAdapter& a = plug(2101, 1);
  std::uint32_t count = 0;
  ASSERT_TRUE(ok(driver.createDeviceInfoList(count)));
  ASSERT_EQ(count, 1u);
  hold(a);  // between the listing and the open

  AdapterHandle h = 0;
  EXPECT_EQ(driver.open(0, h), DriverStatus::DeviceNotOpened);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(a.node().owner(), heldOwner());
}

INSTANTIATE_TEST_SUITE_P(EmulatedAdapter, HeldAdapter,
                         ::testing::Values(HeldBy::TerminalProgram, HeldBy::LibusbProgram),
                         [](const ::testing::TestParamInfo<HeldBy>& param) {
                           return param.param == HeldBy::TerminalProgram ? "ByATerminalProgram" : "ByALibusbProgram";
                         });

TEST_F(EmulatedAdapterTest, AnAdapterFreedAgainIsListedAgain) {
  EmulatedAdapter& a = plug(2201, 1);
  bus.setSerialPortOpenElsewhere(a, true);
  EXPECT_TRUE(search().empty());
  bus.setSerialPortOpenElsewhere(a, false);
  EXPECT_EQ(search(), std::vector<std::uint32_t>{2201});
}

// Runs the listing program as the user nobody and returns what it printed.
std::string listAsNobody(int listings) {
  int out[2];
  if (pipe(out) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    const std::string count = std::to_string(listings);
    // Nobody keeps the right to walk folders and read files, so that the
    // program and the testbed in the build are reachable also in a checkout
    // inside a 0700 folder; writing to the device node stays refused.
    execl("/usr/bin/setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
          "--inh-caps=+dac_read_search", "--ambient-caps=+dac_read_search", NAVK_EMULATED_LISTING, count.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  std::array<char, 512> chunk{};
  ssize_t n = 0;
  while ((n = read(out[0], chunk.data(), chunk.size())) > 0) text.append(chunk.data(), static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += "exit status " + std::to_string(status);
  return text;
}

TEST_F(EmulatedAdapterTest, ADeviceNodeTheUserMayNotOpenIsNotListedAndSaidOnce) {
  // The testbed's nodes belong to whoever runs the tests; only root can run
  // the listing as a user they do not belong to.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the listing as the user nobody";
  EmulatedAdapter& a = plug(3001, 1);
  bus.openToAllUsers();

  const std::string out = listAsNobody(2);
  char expected[512];
  std::snprintf(expected, sizeof expected,
                "hint navk: no permission to use the FTDI adapter on USB bus 001 device %03d (/dev/bus/usb/001/%03d): "
                "install the udev rule and join the group plugdev; see docs/linux-adapters.md\n"
                "console Dongle-Fehler: keine Berechtigung für den Dongle an USB-Bus 001 Gerät %03d (udev-Regel "
                "fehlt?), siehe docs/linux-adapters.md (Troubleshooting)\n",
                a.address(), a.address(), a.address());
  // Two listings, one hint, one console line; no port listed.
  EXPECT_EQ(out, expected);
  EXPECT_EQ(a.node().owner(), InterfaceOwner::SerialDriver);
}

}  // namespace
}  // namespace navk::emulated
