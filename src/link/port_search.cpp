#include "link/port_search.h"

#include <cstdlib>

#include "platform/i18n.h"

namespace navk {

namespace {
const char* const kListEnd = "-----------------------------------";  // 35 hyphens
}

std::string portIdText(std::uint32_t portId) { return std::to_string(portId); }

std::vector<PortEntry> searchPorts(AdapterAccess& link, Console& console) {
  link.closeProgramHandle();
  std::vector<PortEntry> ports;
  link.EnumerateAdapters(link.searchCapacity(), ports);
  console.append(tr("------ Suche Ports ------"));
  // German keeps its one wording for every count.
  console.append(NAVK_TRFN("%d Ports gefunden:", "%d Ports gefunden:", ports.size(), static_cast<int>(ports.size())));
  int k = 1;
  for (const PortEntry& p : ports) {
    console.append(NAVK_TRF("%d. port-ID: %lu", k++, static_cast<unsigned long>(p.portId)));
  }
  console.append(kListEnd);
  return ports;
}

void choosePort(AdapterAccess& link, const std::optional<std::string>& selectedText) {
  link.closeProgramHandle();
  if (!selectedText) return;
  link.setComPort(static_cast<std::uint32_t>(std::strtoul(selectedText->c_str(), nullptr, 10)));
}

}  // namespace navk
