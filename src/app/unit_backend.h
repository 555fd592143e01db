#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/backend.h"
#include "app/tracing_driver.h"
#include "platform/adapter_driver.h"
#include "platform/clock.h"
#include "platform/ftdi_driver.h"
#include "sim/sim_driver_view.h"
#include "sim/wire_trace.h"

namespace navk::app {

// What one unit of a station works on, in a thread of its own: its own clock,
// its own driver (a libftdi1 driver with its own contexts on real adapters, a
// view of the shared simulated driver otherwise) and its own wire trace.
struct UnitBackend {
  std::unique_ptr<Clock> ownClock;  // unless the simulated world keeps the unit's clock
  Clock* clock = nullptr;
  std::unique_ptr<FtdiDriver> ftdi;
  std::unique_ptr<sim::SimDriverView> simView;
  std::unique_ptr<sim::WireTrace> trace;
  std::unique_ptr<TracingDriver> tracing;
  AdapterDriver* driver = nullptr;
};

// The most files one unit of a station (`traced`: with its own trace file)
// holds open at once, for the station's check against the limit of open
// files. See unit_backend.cpp for what they are.
int filesPerUnit(const Backend& station, bool traced);

// The backend of the unit with this port ID, on a station backend (made with
// `station`). `traceFile` empty: no trace. A simulated unit runs on the clock
// of its adapter; a port ID the simulated world does not have gets a clock of
// its own and finds no adapter. nullptr with the reason when the trace file
// cannot be written.
std::unique_ptr<UnitBackend> makeUnitBackend(Backend& station, std::uint32_t portId, const std::string& traceFile,
                                             std::string& error);

}  // namespace navk::app
