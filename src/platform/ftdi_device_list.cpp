#include "platform/ftdi_device_list.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>

#include "platform/ftdi_chip.h"
#include "platform/ftdi_usb_interface.h"

namespace navk {

namespace {

constexpr std::uint16_t kFtdiVendorId = 0x0403;

}  // namespace

FtdiDeviceList::~FtdiDeviceList() {
  release();
  if (context_) ftdi_free(context_);
}

void FtdiDeviceList::release() {
  for (Entry& e : entries_) libusb_unref_device(e.device);
  entries_.clear();
}

DriverStatus FtdiDeviceList::refresh() {
  release();
  if (!context_) {
    // ftdi_new starts libusb; it returns nullptr when libusb cannot start.
    // Try again at the next listing: USB may have come up meanwhile.
    context_ = ftdi_new();
    if (!context_) return DriverStatus::OtherError;
  }
  // Our own filter on the vendor ID rather than ftdi_usb_find_all: that call
  // matches vendor and product exactly unless both are 0, and with 0/0 it
  // knows only five product IDs.
  libusb_device** devices = nullptr;
  const ssize_t n = libusb_get_device_list(context_->usb_ctx, &devices);
  if (n < 0) return DriverStatus::IoError;
  for (ssize_t i = 0; i < n; ++i) {
    libusb_device_descriptor desc{};
    if (libusb_get_device_descriptor(devices[i], &desc) != 0) continue;
    if (desc.idVendor != kFtdiVendorId) continue;
    Entry e;
    e.device = libusb_ref_device(devices[i]);
    e.type = chipTypeFromBcdDevice(desc.bcdDevice);
    e.productId = desc.idProduct;
    e.bus = libusb_get_bus_number(devices[i]);
    e.address = libusb_get_device_address(devices[i]);
    e.path.push_back(e.bus);
    std::uint8_t ports[8] = {};
    const int depth = libusb_get_port_numbers(devices[i], ports, sizeof ports);
    for (int k = 0; k < depth; ++k) e.path.push_back(ports[k]);
    e.name = usbDeviceName(e.bus, std::vector<std::uint8_t>(e.path.begin() + 1, e.path.end()));
    entries_.push_back(e);
  }
  libusb_free_device_list(devices, 1);
  // libusb gives no promise about its order; the physical place (bus, then
  // hub ports) keeps the indices, and the port list, the same between
  // listings while nothing is re-plugged.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Entry& a, const Entry& b) { return a.path < b.path; });
  return DriverStatus::Ok;
}

const FtdiDeviceList::Entry* FtdiDeviceList::at(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return nullptr;
  return &entries_[static_cast<std::size_t>(index)];
}

}  // namespace navk
