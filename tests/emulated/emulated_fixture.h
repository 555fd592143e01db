#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "common/console.h"
#include "device/device_operations.h"
#include "device/session.h"
#include "emulated/emulated_usb_bus.h"
#include "link/adapter_access.h"
#include "link/port_search.h"
#include "platform/clock.h"
#include "platform/ftdi_driver.h"
#include "support/scripted_dialogs.h"

namespace navk::emulated {

// The program's stack from the device operations down to the real libftdi1
// and libusb, on real time, over an emulated USB bus. The bus stands in for
// the /proc scan, so tests can say which serial ports other programs hold.
class EmulatedAdapterTest : public ::testing::Test {
 protected:
  EmulatedAdapterTest() {
    driver.setDiagnosticSink([this](const std::string& line) { hints.push_back(line); });
    session.flags.warningsEnabled = false;
  }

  EmulatedAdapter& plug(std::uint32_t portId, int port, ChipKind kind = ChipKind::Ft232R, bool cbusAsGpio = true) {
    ChipConfig config;
    config.kind = kind;
    config.portId = portId;
    config.cbusAsGpio = cbusAsGpio;
    return bus.plug(config, port);
  }

  // The port search as the window runs it; the port IDs it listed.
  std::vector<std::uint32_t> search() {
    std::vector<std::uint32_t> ids;
    for (const PortEntry& p : searchPorts(link, console)) ids.push_back(p.portId);
    return ids;
  }

  bool connect(std::uint32_t portId) {
    link.setComPort(portId);
    return ops.connect().status == ConnectStatus::Connected;
  }

  static long long msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  }

  EmulatedUsbBus bus;  // outlives the driver, which closes its handles on the bus
  RealClock clock;
  FtdiDriver driver{clock, bus};
  std::vector<std::string> hints;
  AdapterAccess link{driver, clock};
  RecordingConsole console;
  test::ScriptedDialogs dialogs;
  Session session{link, console, dialogs};
  DeviceView view;
  DeviceOperations ops{session, view};
};

}  // namespace navk::emulated
