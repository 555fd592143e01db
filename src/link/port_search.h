#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/console.h"
#include "link/adapter_access.h"

namespace navk {

// Gives up the open adapter, lists the usable adapters (the window's up to
// 50, or as many as the link's reach takes) and logs them, one line per port
// ID. The caller fills its port list from the result.
std::vector<PortEntry> searchPorts(AdapterAccess& link, Console& console);

// The port-list text of a port ID: unsigned decimal.
std::string portIdText(std::uint32_t portId);

// The operator picked a list entry (or none is selected): the open adapter is
// given up and comPort takes the entry's port ID. Nothing is opened.
void choosePort(AdapterAccess& link, const std::optional<std::string>& selectedText);

}  // namespace navk
