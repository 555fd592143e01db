#include "emulated/emulated_usb_bus.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace navk::emulated {

namespace {

constexpr const char* kHostController = "/devices/pci0000:00/0000:00:14.0";
constexpr unsigned kUsbSerialMajor = 188;  // /dev/ttyUSBn

std::string hex(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  char two[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    text += two;
  }
  return text;
}

// The sysfs record of a USB device (umockdev-record's format). libusb takes
// everything it needs from these attributes and the descriptors file.
std::string deviceRecord(const std::string& path, int address, int speed, const std::vector<std::uint8_t>& descriptors) {
  char node[32];
  std::snprintf(node, sizeof node, "bus/usb/001/%03d", address);
  char text[1024];
  std::snprintf(text, sizeof text,
                "P: %s\n"
                "N: %s\n"
                "E: SUBSYSTEM=usb\n"
                "E: DEVTYPE=usb_device\n"
                "E: DRIVER=usb\n"
                "E: BUSNUM=001\n"
                "E: DEVNUM=%03d\n"
                "E: DEVNAME=/dev/%s\n"
                "A: busnum=1\\n\n"
                "A: devnum=%d\\n\n"
                "A: speed=%d\\n\n"
                "A: bConfigurationValue=1\\n\n",
                path.c_str(), node, address, node, address, speed);
  return std::string(text) + "H: descriptors=" + hex(descriptors) + "\n";
}

// A root hub: USB 2.0, 1d6b:0002, one interrupt endpoint.
const std::vector<std::uint8_t> kRootHubDescriptors = {
    18, 1, 0x00, 0x02, 9, 0, 1, 64, 0x6B, 0x1D, 0x02, 0x00, 0x00, 0x06, 3, 2, 1, 1,
    9, 2, 25, 0, 1, 1, 0, 0xE0, 0,
    9, 4, 0, 0, 1, 9, 0, 0, 0,
    7, 5, 0x81, 3, 4, 0, 12};

// A CP2102 USB serial adapter, 10c4:ea60.
const std::vector<std::uint8_t> kOtherMakerDescriptors = {
    18, 1, 0x00, 0x02, 0, 0, 0, 64, 0xC4, 0x10, 0x60, 0xEA, 0x00, 0x01, 1, 2, 3, 1,
    9, 2, 32, 0, 1, 1, 0, 0x80, 50,
    9, 4, 0, 0, 2, 0xFF, 0, 0, 2,
    7, 5, 0x81, 2, 64, 0, 0,
    7, 5, 0x01, 2, 64, 0, 0};

// Where the interface's driver link points, seen from the interface folder
// six levels below /sys.
std::string driverLinkTarget(const std::string& driver) { return "../../../../../../bus/usb/drivers/" + driver; }

}  // namespace

EmulatedAdapter::EmulatedAdapter(const ChipConfig& config, int port, int address, int ttyNumber,
                                 const std::string& sysRoot)
    : chip_(config),
      node_(chip_, [this](InterfaceOwner owner) { showOwnerInSysfs(owner); }),
      port_(port),
      address_(address),
      ttyNumber_(ttyNumber),
      sysRoot_(sysRoot) {}

std::string EmulatedAdapter::name() const { return "1-" + std::to_string(port_); }
std::string EmulatedAdapter::devicePath() const { return std::string(kHostController) + "/usb1/" + name(); }
std::string EmulatedAdapter::interfacePath() const { return devicePath() + "/" + name() + ":1.0"; }
std::string EmulatedAdapter::ttyPath() const {
  const std::string tty = "ttyUSB" + std::to_string(ttyNumber_);
  return interfacePath() + "/" + tty + "/tty/" + tty;
}

std::string EmulatedAdapter::deviceNode() const {
  char node[32];
  std::snprintf(node, sizeof node, "/dev/bus/usb/001/%03d", address_);
  return node;
}

dev_t EmulatedAdapter::serialPort() const { return makedev(kUsbSerialMajor, static_cast<unsigned>(ttyNumber_)); }

std::string EmulatedAdapter::sysfsDriver() const {
  char target[512];
  const std::string link = sysRoot_ + interfacePath() + "/driver";
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return {};
  const std::string path(target, static_cast<std::size_t>(n));
  return path.substr(path.rfind('/') + 1);
}

void EmulatedAdapter::showOwnerInSysfs(InterfaceOwner owner) {
  // The testbed's own folder, not /sys: umockdev redirects only paths under
  // /sys and /dev.
  const std::string link = sysRoot_ + interfacePath() + "/driver";
  ::unlink(link.c_str());
  const std::string driver = driverName(owner);
  if (!driver.empty() && ::symlink(driverLinkTarget(driver).c_str(), link.c_str()) != 0) {
    std::perror("emulated adapter: driver link");
  }
}

EmulatedUsbBus::EmulatedUsbBus() : testbed_(umockdev_testbed_new()) {
  if (!testbed_) throw std::runtime_error("umockdev testbed could not be created");
  gchar* root = umockdev_testbed_get_root_dir(testbed_);
  rootDir_ = root;
  g_free(root);
  add(deviceRecord(std::string(kHostController) + "/usb1", 1, 480, kRootHubDescriptors));
}

EmulatedUsbBus::~EmulatedUsbBus() {
  // The testbed first: it stops the handlers before they go.
  g_object_unref(testbed_);
  adapters_.clear();
}

void EmulatedUsbBus::add(const std::string& record) {
  GError* error = nullptr;
  if (!umockdev_testbed_add_from_string(testbed_, record.c_str(), &error)) {
    const std::string why = error ? error->message : "unknown error";
    g_clear_error(&error);
    throw std::runtime_error("umockdev rejected a device record: " + why);
  }
}

EmulatedAdapter& EmulatedUsbBus::plug(const ChipConfig& config, int port) {
  const int ttyNumber = static_cast<int>(adapters_.size());
  adapters_.push_back(std::make_unique<EmulatedAdapter>(config, port, nextAddress_++, ttyNumber, rootDir_ + "/sys"));
  EmulatedAdapter& a = *adapters_.back();
  // The handler first, so that the node answers from the moment it exists.
  GError* error = nullptr;
  if (!umockdev_testbed_attach_ioctl(testbed_, a.deviceNode().c_str(), a.node().handler(), &error)) {
    const std::string why = error ? error->message : "unknown error";
    g_clear_error(&error);
    throw std::runtime_error("umockdev could not attach the ioctl handler: " + why);
  }
  add(deviceRecord(a.devicePath(), a.address(), 12, a.chip().descriptors()));
  add("P: " + a.interfacePath() +
      "\n"
      "E: SUBSYSTEM=usb\n"
      "E: DEVTYPE=usb_interface\n"
      "E: DRIVER=ftdi_sio\n"
      "A: bInterfaceNumber=00\\n\n"
      "L: driver=" + driverLinkTarget("ftdi_sio") + "\n");
  const std::string tty = "ttyUSB" + std::to_string(ttyNumber);
  add("P: " + a.ttyPath() +
      "\n"
      "E: SUBSYSTEM=tty\n"
      "E: DEVNAME=/dev/" + tty + "\n"
      "A: dev=" + std::to_string(kUsbSerialMajor) + ":" + std::to_string(ttyNumber) + "\\n\n");
  return a;
}

void EmulatedUsbBus::plugOtherMaker(int port) {
  add(deviceRecord(std::string(kHostController) + "/usb1/1-" + std::to_string(port), nextAddress_++, 12,
                   kOtherMakerDescriptors));
}

void EmulatedUsbBus::unplug(EmulatedAdapter& adapter) {
  adapter.node().vanish();
  for (const std::string& path : {adapter.ttyPath(), adapter.interfacePath(), adapter.devicePath()}) {
    const std::string sysPath = "/sys" + path;
    umockdev_testbed_uevent(testbed_, sysPath.c_str(), "remove");
    umockdev_testbed_remove_device(testbed_, sysPath.c_str());
  }
}

void EmulatedUsbBus::setSerialPortOpenElsewhere(const EmulatedAdapter& adapter, bool open) {
  std::lock_guard lock(heldMutex_);
  if (open) {
    held_.insert(adapter.serialPort());
  } else {
    held_.erase(adapter.serialPort());
  }
}

std::set<dev_t> EmulatedUsbBus::openElsewhere(const std::set<dev_t>& devices) {
  std::lock_guard lock(heldMutex_);
  std::set<dev_t> found;
  for (dev_t d : devices) {
    if (held_.count(d)) found.insert(d);
  }
  return found;
}

void EmulatedUsbBus::openToAllUsers() {
  // Readable for the sysfs tree, and writable like /tmp: umockdev's stand-in
  // for libudev's netlink socket is a socket file a client binds in there.
  ::chmod(rootDir_.c_str(), 01777);
  // Device nodes as the kernel makes them without our udev rule: root's,
  // readable but not writable for others (libusb needs write access).
  for (const auto& a : adapters_) {
    ::chmod((rootDir_ + a->deviceNode()).c_str(), 0664);
    // umockdev's preload connects to a node's ioctl socket even when the
    // open itself failed, and ends the program when it cannot: let it.
    ::chmod((rootDir_ + "/ioctl" + a->deviceNode()).c_str(), 0777);
  }
}

}  // namespace navk::emulated
