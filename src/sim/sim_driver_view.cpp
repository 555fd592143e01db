/*
 * Forwards listing and open calls to a shared SimulatedDriver, but resolves indices against a list
 * snapshot taken at createDeviceInfoList; handle calls go straight through. Before the first
 * createDeviceInfoList the list is empty and every index gives DeviceNotFound.
 */
#include "sim/sim_driver_view.h"

namespace navk::sim {

SimAdapter* SimDriverView::listed(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= list_.size()) return nullptr;
  return list_[static_cast<std::size_t>(index)];
}

DriverStatus SimDriverView::createDeviceInfoList(std::uint32_t& count) {
  list_ = driver_.pluggedAdapters();
  count = static_cast<std::uint32_t>(list_.size());
  return DriverStatus::Ok;
}

DriverStatus SimDriverView::getDeviceInfoDetail(int index, DeviceDetail& detail) {
  const SimAdapter* a = listed(index);
  if (!a) return DriverStatus::DeviceNotFound;
  return driver_.describe(*a, index, detail);
}

DriverStatus SimDriverView::peekEeprom(int index, std::uint32_t wordAddress, std::uint16_t& word) {
  const SimAdapter* a = listed(index);
  if (!a) return DriverStatus::DeviceNotFound;
  return driver_.peekEepromOf(*a, wordAddress, word);
}

// An adapter unplugged since the snapshot is still listed here, and the driver then fails the open
// with DeviceNotFound.
DriverStatus SimDriverView::open(int index, AdapterHandle& handle) {
  handle = 0;
  SimAdapter* a = listed(index);
  if (!a) return DriverStatus::DeviceNotFound;
  return driver_.openAdapter(*a, handle);
}

}  // namespace navk::sim
