/*
 * Records simulated adapter events as text lines, either written to a file opened by toFile or
 * kept in memory when default-constructed. event stamps and writes each line; bytes adds a hex
 * dump. The listing calls adapterListed and eepromPeeked, which remember the last text per adapter
 * index, or per index and word, and write a line only when that text is new or has changed.
 */
#include "sim/wire_trace.h"

namespace navk::sim {

std::unique_ptr<WireTrace> WireTrace::toFile(const std::string& path) {
  // Mode "w" empties an existing file.
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return nullptr;
  auto trace = std::make_unique<WireTrace>();
  trace->file_ = f;
  return trace;
}

WireTrace::~WireTrace() {
  if (file_) std::fclose(file_);
}

std::string WireTrace::hex(std::span<const std::uint8_t> data) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  out.reserve(data.size() * 3);
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (i) out.push_back(' ');
    // High nibble first: {0x01, 0xAB} gives "01 AB", with no trailing blank.
    out.push_back(digits[data[i] >> 4]);
    out.push_back(digits[data[i] & 0xF]);
  }
  return out;
}

void WireTrace::event(Clock::TimePoint at, const std::string& who, const std::string& what) {
  char stamp[32];
  // The count is divided by 1000 and printed in a ten-wide field with three decimals: 1234567
  // prints as "  1234.567".
  std::snprintf(stamp, sizeof stamp, "%10.3f", static_cast<double>(at.count()) / 1000.0);
  std::string line = std::string(stamp) + " " + who + " " + what;
  if (file_) {
    std::fprintf(file_, "%s\n", line.c_str());
    // Flushing after each line keeps the file complete up to the latest event.
    std::fflush(file_);
  } else {
    lines_.push_back(std::move(line));
  }
}

void WireTrace::bytes(Clock::TimePoint at, const std::string& who, const std::string& what,
                      std::span<const std::uint8_t> data) {
  // Empty data still ends in a colon, as in "WRITE 0:".
  event(at, who, what + (data.empty() ? std::string(":") : ": " + hex(data)));
}

void WireTrace::adapterListed(Clock::TimePoint at, int index, const DeviceDetail& d) {
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, "type=%u flags=0x%08X id=0x%08X location=0x%04X",
                static_cast<unsigned>(d.type), d.flags, d.usbId, d.location);
  // The description may hold blanks, so it comes last and takes the rest.
  const std::string facts = std::string(numbers) + " serial=" + d.serialNumber + " description=" + d.description;
  std::string& last = listed_[index];
  // The time is not part of the facts, so listing the same adapter again writes nothing.
  if (last == facts) return;
  last = facts;
  event(at, "-", "ADAPTER index=" + std::to_string(index) + " " + facts);
}

void WireTrace::eepromPeeked(Clock::TimePoint at, int index, std::uint32_t wordAddress, DriverStatus status,
                             std::uint16_t word) {
  char result[32];
  if (ok(status)) {
    std::snprintf(result, sizeof result, "value=0x%04X", word);
  } else {
    std::snprintf(result, sizeof result, "status=%d", static_cast<int>(status));
  }
  // A failed read followed by a successful one, or the reverse, writes a new line each time.
  std::string& last = peeked_[{index, wordAddress}];
  if (last == result) return;
  last = result;
  char where[64];
  std::snprintf(where, sizeof where, "EEPROM index=%d word=0x%02X ", index, wordAddress);
  event(at, "-", where + last);
}

}  // namespace navk::sim
