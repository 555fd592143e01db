#pragma once

#include <string>

#include "platform/adapter_driver.h"

namespace navk {

// The English line for a hint of the FTDI driver, for its diagnostic sink
// (the wire trace, the tests). The operator's console words the same hints
// in the adapter layer.
std::string adapterHintText(const DriverHint& hint);

}  // namespace navk
