#pragma once

#include <sys/types.h>
#include <umockdev.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "emulated/emulated_ftdi_chip.h"
#include "emulated/usbdevfs_node.h"
#include "platform/device_holders.h"

namespace navk::emulated {

// One emulated adapter on the bus: its chip, its device node and where sysfs
// shows it.
class EmulatedAdapter {
 public:
  EmulatedAdapter(const ChipConfig& config, int port, int address, int ttyNumber, const std::string& sysRoot);

  EmulatedFtdiChip& chip() { return chip_; }
  UsbdevfsNode& node() { return node_; }
  int port() const { return port_; }
  int address() const { return address_; }
  std::string name() const;        // "1-2": the kernel's name for it
  std::string devicePath() const;  // in sysfs, below /sys
  std::string interfacePath() const;
  std::string ttyPath() const;
  std::string deviceNode() const;  // /dev/bus/usb/001/003
  dev_t serialPort() const;        // the device number of its /dev/ttyUSBn
  // The kernel driver bound to its interface as sysfs shows it.
  std::string sysfsDriver() const;

 private:
  void showOwnerInSysfs(InterfaceOwner owner);

  EmulatedFtdiChip chip_;
  UsbdevfsNode node_;
  int port_;
  int address_;
  int ttyNumber_;
  std::string sysRoot_;  // the testbed's /sys
};

// A umockdev testbed with a root hub and FTDI adapters on bus 1, each with
// its device node, its sysfs folders (device, interface, and the tty that
// ftdi_sio made) and an ioctl handler, so that the real libusb and libftdi1
// of this process find and drive them. The test program must run with
// umockdev's preload library (see emulated_main.cpp).
//
// It also stands in for the /proc scan: tests declare which adapters'
// serial ports another program has open.
class EmulatedUsbBus final : public DeviceHolders {
 public:
  EmulatedUsbBus();
  ~EmulatedUsbBus() override;
  EmulatedUsbBus(const EmulatedUsbBus&) = delete;
  EmulatedUsbBus& operator=(const EmulatedUsbBus&) = delete;

  // Plugs an adapter into a port of the root hub (from 1).
  EmulatedAdapter& plug(const ChipConfig& config, int port);
  // Plugs a USB serial adapter of another maker (a CP2102, 10c4:ea60).
  void plugOtherMaker(int port);
  // Pulls the adapter out: it vanishes from sysfs and /dev, and its device
  // node answers every later ioctl as a vanished device does.
  void unplug(EmulatedAdapter& adapter);

  // Another program has (or no longer has) the adapter's /dev/ttyUSBn open.
  void setSerialPortOpenElsewhere(const EmulatedAdapter& adapter, bool open);
  std::set<dev_t> openElsewhere(const std::set<dev_t>& devices) override;

  // The testbed's folder (holds /sys and /dev). Tests that run a program as
  // another user open it to all users; the device nodes in it stay root's
  // and not writable for others, as without the udev rule.
  std::string rootDir() const { return rootDir_; }
  void openToAllUsers();

 private:
  void add(const std::string& record);
  int nextAddress_ = 2;
  UMockdevTestbed* testbed_ = nullptr;
  std::string rootDir_;
  std::vector<std::unique_ptr<EmulatedAdapter>> adapters_;
  std::mutex heldMutex_;
  std::set<dev_t> held_;
};

}  // namespace navk::emulated
