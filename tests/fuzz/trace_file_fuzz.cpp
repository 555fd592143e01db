// The wire trace reader, and the replay and comparison of what it accepts.
#include <string>

#include "fuzz_support.h"
#include "platform/clock.h"
#include "replay/replay_driver.h"
#include "replay/trace_diff.h"
#include "replay/trace_file.h"

using namespace navk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  replay::TraceParse parsed = replay::parseTrace(text);
  FUZZ_CHECK(parsed.ok() == parsed.error.empty());
  FUZZ_CHECK(parsed.ok() == (parsed.errorLine == 0));
  if (!parsed.ok()) return 0;
  for (const replay::TraceEvent& e : parsed.trace->events) {
    // Each event keeps the number of the line it came from, within the trace's line count.
    FUZZ_CHECK(e.line >= 1 && e.line <= parsed.trace->lineCount);
    // A read with a recorded result must store exactly that many bytes, and never more than were
    // asked for.
    if (e.kind == replay::EventKind::Read && e.got) FUZZ_CHECK(e.bytes.size() == *e.got && *e.got <= e.count);
  }
  // A trace compared with itself must show no differences.
  FUZZ_CHECK(replay::diffTraces(*parsed.trace, *parsed.trace, {}).empty());

  // A program's first steps on it: list, open, read.
  VirtualClock clock;
  // The trace is moved into the driver, so parsed.trace is not used after this line.
  replay::ReplayDriver driver(std::move(*parsed.trace), clock);
  std::uint32_t count = 0;
  if (ok(driver.createDeviceInfoList(count))) {
    // At most four listed devices are inspected, however many the trace reports.
    for (std::uint32_t i = 0; i < count && i < 4; ++i) {
      DeviceDetail detail;
      std::uint16_t word = 0;
      driver.getDeviceInfoDetail(static_cast<int>(i), detail);
      driver.peekEeprom(static_cast<int>(i), 0x43, word);
    }
  }
  AdapterHandle h = 0;
  if (ok(driver.open(0, h))) {
    std::uint8_t buffer[80];
    std::uint32_t received = 0;
    driver.read(h, buffer, sizeof buffer, received);
    // The driver must never report more bytes than the 80-byte buffer holds.
    FUZZ_CHECK(received <= sizeof buffer);
  }
  driver.finish();
  return 0;
}
