/*
 * Builds Intel HEX text: 16-byte data records from 0 below 0x39F0, each byte the low byte of its
 * record's index, then a record of 0x55 bytes ending in the version and its complement, then the
 * end-of-file record.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace navk::test {

// A HEX file for the whole lower region with the firmware version mark.
inline std::string firmwareHex(std::uint8_t version) {
  std::string text;
  auto record = [&](unsigned address, const std::vector<std::uint8_t>& data) {
    // Length and address bytes start the sum. Its negation makes each record sum to zero: at 0x10,
    // 16+0x10+16 ones = 0x30, checksum 0xD0.
    std::uint8_t sum = static_cast<std::uint8_t>(data.size() + (address >> 8) + (address & 0xFF));
    char head[16];
    std::snprintf(head, sizeof head, ":%02X%04X00", static_cast<unsigned>(data.size()), address);
    text += head;
    for (std::uint8_t b : data) {
      char h[3];
      std::snprintf(h, sizeof h, "%02X", b);
      text += h;
      sum = static_cast<std::uint8_t>(sum + b);
    }
    char c[4];
    std::snprintf(c, sizeof c, "%02X\n", static_cast<std::uint8_t>(-sum));
    text += c;
  };
  for (unsigned a = 0; a < 0x39F0; a += 16) record(a, std::vector<std::uint8_t>(16, static_cast<std::uint8_t>(a >> 4)));
  std::vector<std::uint8_t> last(16, 0x55);
  last[14] = version;
  last[15] = static_cast<std::uint8_t>(~version);
  record(0x39F0, last);
  return text + ":00000001FF\n";
}

}  // namespace navk::test
