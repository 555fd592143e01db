#pragma once

#include <cstdint>
#include <vector>

namespace navk {

// One address range of a firmware image: a byte buffer pre-filled with a fill
// value, into which the data records of a HEX file are copied by address.
struct ImageRegion {
  std::uint32_t start = 0;           // first device address of the region
  std::uint32_t end = 0;             // last device address, inclusive
  std::uint32_t lowestWritten = 0;   // starts at end
  std::uint32_t highestWritten = 0;  // starts at start, inclusive
  std::uint32_t mask = 0;            // ANDed with every absolute record address
  std::vector<std::uint8_t> data;    // end - start + 1 bytes, data[0] is address start
  // Set when a data record has copied at least one byte here. highestWritten
  // cannot tell this: it stays at start both for an untouched region and for
  // one that received a single byte at its first address.
  bool receivedData = false;
};

// Clears the region, sets its fields and allocates the buffer filled with
// `fill`. Returns 0, or -1 (region left cleared) when end < start or the
// buffer cannot be allocated.
int createRegion(ImageRegion& region, std::uint32_t start, std::uint32_t end, std::uint32_t mask,
                 std::uint8_t fill) noexcept;

// Frees the buffer and clears every field.
void releaseRegion(ImageRegion& region) noexcept;

}  // namespace navk
