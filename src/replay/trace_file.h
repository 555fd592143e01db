#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/adapter_driver.h"

namespace navk::replay {

// One line of a wire trace (sim/wire_trace.h gives the format), taken apart.
// Traces of real adapters (adapters named H1, H2... by handle) and of the
// simulator (A1, A2... by place) read the same way.
enum class EventKind {
  // what the program did
  Open, Close, Config, Write, Read, Pins, Purge, Wait,
  // what the device and the simulator did
  Echo, Device, Note, Unplug, Replug,
  // what the adapter listing found
  Adapter, Eeprom,
};

enum class Side {
  Program,  // a replay compares these with what the program does
  World,    // the device's and the simulator's own lines; a replay passes over them
  Listing,  // the adapters a replay lists
};

Side sideOf(EventKind kind);

struct TraceEvent {
  int line = 0;            // from 1
  double stampMs = 0;      // as written
  std::string who;         // "A1", "H2", or "-"
  EventKind kind = EventKind::Note;
  std::string text;        // the line after the adapter, as written

  // What the kind carries; only the fields of its kind are set.
  std::uint32_t count = 0;                 // WRITE, ECHO, DEVICE: bytes; READ: asked
  std::optional<std::uint32_t> got;        // READ: bytes received; none for READ n/ERR
  std::vector<std::uint8_t> bytes;         // WRITE, ECHO, DEVICE, READ
  std::optional<DriverStatus> failure;     // "status=s" or "/ERR" (as IoError)
  std::uint32_t handle = 0;                // OPEN, CLOSE
  std::optional<int> index;                // OPEN (real adapters), ADAPTER, EEPROM
  std::string setting;                     // CONFIG: "baud=2400", "timeouts read=1500 write=0"
  std::uint8_t pins = 0;                   // PINS: CBUS3..0 levels
  bool pinsIgnored = false;                // PINS ignored: (pins not configured as GPIO)
  std::uint32_t purgeMask = 0;             // PURGE
  long long waitMs = 0;                    // WAIT
  DeviceDetail detail;                     // ADAPTER
  std::uint32_t wordAddress = 0;           // EEPROM
  std::uint16_t word = 0;                  // EEPROM, when no failure
};

struct TraceFile {
  std::vector<TraceEvent> events;
  int lineCount = 0;  // lines in the file, blank ones included
};

// Either the events or why the text is no trace, with the line that says so.
struct TraceParse {
  std::optional<TraceFile> trace;
  std::string error;  // "line 12: READ needs asked/got"
  int errorLine = 0;
  bool ok() const { return trace.has_value(); }
};

// Blank lines are passed over; anything else must be an event line.
TraceParse parseTrace(std::string_view text);

// Reads and parses a trace file; a file that cannot be read gives its reason.
TraceParse readTrace(const std::string& path);

// The upper limit of a trace file; a day's recording stays far below it.
constexpr std::size_t kTraceFileLimit = 256 * 1024 * 1024;

}  // namespace navk::replay
