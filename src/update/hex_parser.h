#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <span>
#include <string>
#include <vector>

#include "update/hex_image.h"

namespace navk {

// Most characters the parser takes from the stream in one pass, the line
// break included when it still fits. A longer line is split, and its
// remainder is read as the next line.
constexpr int kHexLineCapacity = 199;

// A data record that starts inside a region and runs past its end. It is
// dropped whole: not even the bytes that lie inside the region are copied.
struct OverrunRecord {
  std::uint32_t address = 0;      // where it starts, masked as for the region test
  std::uint32_t length = 0;       // its data bytes
  std::size_t region = 0;         // the region it starts in, by its place in the span
  std::uint32_t bytesInside = 0;  // how many of its bytes lie inside that region

  bool operator==(const OverrunRecord&) const = default;
};

// Reads Intel HEX records from the current position of `in` until an
// end-of-file record or the end of the stream, copying data records into the
// first region (in span order) whose range holds the masked address. Records
// outside every region, and records that run past the end of the region they
// start in, are dropped; the latter are listed in `overruns` when given, in
// file order. CR LF counts as one line break.
//
// Returns 0, or -1 at the first bad record; records before it stay copied. On
// failure exactly one text is added to `messages` when given. The texts are
// technical and not translated. The stream is left open for the caller.
int parseHexRecords(std::istream& in, std::span<ImageRegion> regions,
                    std::vector<std::string>* messages = nullptr,
                    std::vector<OverrunRecord>* overruns = nullptr);

// The value std::strtol(text, nullptr, 16) gives for the two characters as a
// string: leading blanks and a sign are accepted, conversion stops at the
// first non-hexadecimal character, and no digit at all gives 0. Independent of
// the C locale. A record's byte is this value modulo 256, so "-2" reads as 0xFE.
int hexPairValue(char first, char second) noexcept;

}  // namespace navk
