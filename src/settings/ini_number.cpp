/*
 * Parses whole numbers from settings text. parseInt picks the base from a prefix or sign,
 * leadingNumber gathers the leading digits in wrapping 32-bit arithmetic, and digitValue rejects
 * characters outside the base.
 */
#include "settings/ini_number.h"

#include <cstdint>
#include <optional>

namespace navk::ini {
namespace {

std::optional<unsigned> digitValue(char c, unsigned base) {
  unsigned value;
  if (c >= '0' && c <= '9') {
    value = static_cast<unsigned>(c - '0');
  } else if (c >= 'a' && c <= 'f') {
    value = static_cast<unsigned>(c - 'a' + 10);
  } else if (c >= 'A' && c <= 'F') {
    value = static_cast<unsigned>(c - 'A' + 10);
  } else {
    return std::nullopt;
  }
  // A letter beyond the base ends the run. In base 10, 'a' gives 10, which is not below 10, so
  // "12a" stops at 12.
  if (value >= base) return std::nullopt;
  return value;
}

// The leading digits of text in the given base, in unsigned 32-bit
// arithmetic; nothing when text does not start with a digit.
std::optional<std::uint32_t> leadingNumber(std::string_view text, unsigned base) {
  std::uint32_t number = 0;
  std::size_t used = 0;
  for (char c : text) {
    const std::optional<unsigned> digit = digitValue(c, base);
    if (!digit) break;
    number = number * base + *digit;
    ++used;
  }
  if (used == 0) return std::nullopt;
  return number;
}

bool startsWithHexPrefix(std::string_view text) {
  // A third character is required, so "0x" alone falls to the decimal branch and reads as 0 from
  // its leading zero.
  return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

}  // namespace

int parseInt(std::string_view text, int defaultValue) {
  std::optional<std::uint32_t> number;
  if (startsWithHexPrefix(text)) {
    number = leadingNumber(text.substr(2), 16);
  } else if (!text.empty() && text[0] == '$') {
    number = leadingNumber(text.substr(1), 16);
  } else {
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
    number = leadingNumber(text, 10);
    // The negation is done in unsigned arithmetic: "-5" gives 0u - 5 = 4294967291, which the cast
    // below turns back into -5.
    if (number && negative) number = 0u - *number;
  }
  if (!number) return defaultValue;
  // Two's complement reinterpretation; well defined since C++20.
  return static_cast<int>(*number);
}

}  // namespace navk::ini
