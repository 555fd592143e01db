// Lists the FTDI adapters through the libftdi1 backend (as often as the
// first argument says, once by default) and prints the port IDs of the last
// listing, every hint the backend gave for its trace ("hint <text>") and
// every line the adapter layer put on the console ("console <text>").

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/console.h"
#include "link/adapter_access.h"
#include "platform/clock.h"
#include "platform/ftdi_driver.h"

int main(int argc, char** argv) {
  const int listings = argc > 1 ? std::atoi(argv[1]) : 1;
  navk::RealClock clock;
  navk::FtdiDriver driver(clock);
  driver.setDiagnosticSink([](const std::string& line) { std::printf("hint %s\n", line.c_str()); });
  navk::AdapterAccess link(driver, clock);
  struct PrintingConsole : navk::Console {
    void append(const std::string& line) override { std::printf("console %s\n", line.c_str()); }
    void clear() override {}
  } console;
  link.setProblemConsole(&console);
  std::vector<navk::PortEntry> ports;
  for (int i = 0; i < listings; ++i) link.EnumerateAdapters(navk::kSearchCapacity, ports);
  for (const navk::PortEntry& p : ports) std::printf("port %u\n", static_cast<unsigned>(p.portId));
  return 0;
}
