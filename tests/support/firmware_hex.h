#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "update/hex_text.h"

namespace navk::test {

// A HEX file for the whole lower region with the firmware version mark.
inline std::string firmwareHex(std::uint8_t version) {
  std::string text;
  for (unsigned a = 0; a < 0x39F0; a += 16) {
    text += dataRecord(static_cast<std::uint16_t>(a), std::vector<std::uint8_t>(16, static_cast<std::uint8_t>(a >> 4)));
    text += '\n';
  }
  std::vector<std::uint8_t> last(16, 0x55);
  last[14] = version;
  last[15] = static_cast<std::uint8_t>(~version);
  return text + dataRecord(0x39F0, last) + '\n' + kEndOfFileRecord + '\n';
}

}  // namespace navk::test
