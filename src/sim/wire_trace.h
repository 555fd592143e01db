#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/adapter_driver.h"
#include "platform/clock.h"

namespace navk::sim {

// A text record of everything that happens on the simulated adapters, one
// line per event:
//
//   <milliseconds since start, 3 decimals> <adapter or -> <EVENT> <details>
//
// Events: OPEN, CLOSE, CONFIG, WRITE n: bytes, ECHO n: bytes (stamped with
// the time the echo of the last byte is back), DEVICE n: bytes (the device's
// answer, stamped with the time it starts on the line), READ asked/got: bytes
// (stamped when the read returns), PURGE, PINS (CBUS3..0 levels), UNPLUG,
// REPLUG, WAIT ms (a fixed wait of the program), NOTE text (what the device
// did). A write or read on an unplugged adapter shows as WRITE n/ERR or
// READ n/ERR. What the listing found goes in too, so that a replay can list
// the same adapters: ADAPTER index=i ... (the device list's entry) and EEPROM
// index=i word=w value=v (a chip-ID word read without opening), each when it
// is first seen and again when it changes. Lines come in the order things
// were decided, so a stamp can lie ahead of the next line's.
class WireTrace {
 public:
  // Writes to a file; returns nullptr when it cannot be opened.
  static std::unique_ptr<WireTrace> toFile(const std::string& path);
  // Keeps the lines in memory (tests).
  WireTrace() = default;
  ~WireTrace();
  WireTrace(const WireTrace&) = delete;
  WireTrace& operator=(const WireTrace&) = delete;

  void event(Clock::TimePoint at, const std::string& who, const std::string& what);
  void bytes(Clock::TimePoint at, const std::string& who, const std::string& what,
             std::span<const std::uint8_t> data);

  // The listing's facts, each written only when new or changed.
  void adapterListed(Clock::TimePoint at, int index, const DeviceDetail& detail);
  void eepromPeeked(Clock::TimePoint at, int index, std::uint32_t wordAddress, DriverStatus status,
                    std::uint16_t word);

  const std::vector<std::string>& lines() const { return lines_; }

  static std::string hex(std::span<const std::uint8_t> data);

 private:
  std::FILE* file_ = nullptr;
  std::vector<std::string> lines_;
  std::map<int, std::string> listed_;
  std::map<std::pair<int, std::uint32_t>, std::string> peeked_;
};

}  // namespace navk::sim
