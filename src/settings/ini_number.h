#pragma once

#include <cstdint>
#include <string_view>

namespace navk::ini {

// Reads a settings value as a whole number, the way profile files are read:
// - a text longer than two characters that starts with "0x" or "0X", and a
//   text that starts with "$", is hexadecimal;
// - anything else is decimal, with an optional leading "+" or "-";
// - the number is the run of digits at the start ("12abc" reads as 12,
//   "0x1Fzz" as 31); a text with no digit there (empty, "abc", "$", "0xg")
//   gives defaultValue;
// - digits beyond 32 bits wrap around, as 32-bit arithmetic does, so that
//   "0xFFFFFFFF" reads as -1.
// The text is expected to be trimmed already (see readString).
int parseInt(std::string_view text, int defaultValue);

// The low 8 bits of a number read from a settings file: 300 gives 44, 256
// gives 0 and -1 gives 255.
constexpr std::uint8_t lowByte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

}  // namespace navk::ini
