/*
 * Checks how USB device and interface folder names are built the way the kernel names them. Also
 * checks how a sysfs interface folder is read for its bound driver and for the device numbers of
 * its serial ports. The fixture builds such a folder under a temporary directory, with a driver
 * symlink that the tests replace.
 */
#include "platform/ftdi_usb_interface.h"

#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace navk {
namespace {

namespace fs = std::filesystem;

TEST(UsbInterface, NamedAsTheKernelNamesItsDevices) {
  // A bus alone is named usb<bus>. Ports follow the bus after a dash and are joined by dots, and
  // the interface folder adds :1.0.
  EXPECT_EQ(usbDeviceName(1, {}), "usb1");
  EXPECT_EQ(usbDeviceName(1, {2}), "1-2");
  EXPECT_EQ(usbDeviceName(3, {2, 4, 1}), "3-2.4.1");
  EXPECT_EQ(usbInterfaceFolder("3-2.4"), "/sys/bus/usb/devices/3-2.4:1.0");
}

// An interface folder as sysfs shows it while ftdi_sio has the adapter:
// the driver link, the port device with its tty below, and folders that
// are neither.
class InterfaceFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(iface / "ttyUSB3" / "tty" / "ttyUSB3");
    // The dev file holds major:minor, which is read back as makedev(188, 3).
    std::ofstream(iface / "ttyUSB3" / "tty" / "ttyUSB3" / "dev") << "188:3\n";
    fs::create_directories(iface / "ep_81");
    fs::create_directories(iface / "power");
    std::ofstream(iface / "bInterfaceNumber") << "00\n";
  }
  void bind(const std::string& driver) {
    // The old link is removed first, because creating a symlink fails where one already exists.
    // Only the last component of the target, the driver name, is expected back.
    fs::remove(iface / "driver");
    fs::create_directory_symlink("../../../../bus/usb/drivers/" + driver, iface / "driver");
  }

  test::TempDir dir;
  fs::path iface = fs::path(dir.path()) / "1-2:1.0";
};

// Of the folders below the interface, only ttyUSB3 leads to a serial port; ep_81 and power add
// nothing.
TEST_F(InterfaceFolder, GivesTheBoundDriverAndTheSerialPortsDeviceNumbers) {
  bind("ftdi_sio");
  const UsbInterfaceUse use = readUsbInterfaceUse(iface.string());
  EXPECT_EQ(use.driver, "ftdi_sio");
  EXPECT_EQ(use.serialPorts, std::vector<dev_t>{makedev(188, 3)});

  bind("usbfs");
  EXPECT_EQ(readUsbInterfaceUse(iface.string()).driver, "usbfs");
  fs::remove(iface / "driver");
  EXPECT_EQ(readUsbInterfaceUse(iface.string()).driver, "");
}

TEST_F(InterfaceFolder, AFolderThatIsNotThereGivesNothing) {
  const UsbInterfaceUse use = readUsbInterfaceUse((fs::path(dir.path()) / "9-9:1.0").string());
  EXPECT_EQ(use.driver, "");
  EXPECT_TRUE(use.serialPorts.empty());
}

}  // namespace
}  // namespace navk
