#pragma once

#include <cstdint>
#include <string>

namespace navk {

// Problems with an adapter that the user can fix, and the one line that tells
// each. Every place that shows them (standard error, the wire trace) takes
// the text from adapterHintText, so the wording lives here once.
enum class AdapterProblem {
  NoPermission,  // the USB device node may not be opened: udev rule or group missing
  CannotOpen,    // opening failed for another reason
  CbusNotGpio,   // CBUS2/CBUS3 are not GPIO in the adapter's EEPROM: no restart possible
};

struct AdapterHint {
  AdapterProblem problem = AdapterProblem::CannotOpen;
  std::uint8_t bus = 0;      // where the adapter sits on USB
  std::uint8_t address = 0;
  std::string detail;        // libusb's or libftdi's own words, where there are any
};

std::string adapterHintText(const AdapterHint& hint);

}  // namespace navk
