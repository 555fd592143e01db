#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/adapter_driver.h"

struct ftdi_context;
struct libusb_device;

namespace navk {

// The snapshot of attached FTDI USB devices that device indices refer to,
// from one listing to the next. It holds a reference on each libusb device, so
// an index stays valid (if perhaps unplugged) until the next refresh, and it
// owns the libusb context those devices belong to. That context must outlive
// every handle opened on one of its devices, so it is created once and kept
// for the life of the list.
class FtdiDeviceList {
 public:
  struct Entry {
    libusb_device* device = nullptr;
    ChipType type = ChipType::Unknown;
    std::uint16_t productId = 0;
    std::uint8_t bus = 0;
    std::uint8_t address = 0;
    std::vector<std::uint8_t> path;  // bus number, then the hub port numbers
    std::string name;                // the kernel's name for it, as in sysfs ("1-2.4")
  };

  FtdiDeviceList() = default;
  ~FtdiDeviceList();
  FtdiDeviceList(const FtdiDeviceList&) = delete;
  FtdiDeviceList& operator=(const FtdiDeviceList&) = delete;

  // Takes a new snapshot of every device with FTDI's vendor ID. Fails, with
  // an empty list, when libusb cannot start (no USB on this machine) or the
  // bus cannot be enumerated.
  DriverStatus refresh();

  std::size_t size() const { return entries_.size(); }
  // nullptr when the index is outside the snapshot.
  const Entry* at(int index) const;

 private:
  void release();

  ftdi_context* context_ = nullptr;
  std::vector<Entry> entries_;
};

}  // namespace navk
