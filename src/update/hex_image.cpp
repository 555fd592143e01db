#include "update/hex_image.h"

#include <new>
#include <stdexcept>

namespace navk {

int createRegion(ImageRegion& region, std::uint32_t start, std::uint32_t end, std::uint32_t mask,
                 std::uint8_t fill) noexcept {
  releaseRegion(region);
  if (end < start) return -1;
  const std::size_t size = std::size_t{end} - start + 1;
  try {
    region.data.assign(size, fill);
  } catch (const std::bad_alloc&) {
    releaseRegion(region);
    return -1;
  } catch (const std::length_error&) {
    releaseRegion(region);
    return -1;
  }
  region.start = start;
  region.end = end;
  region.lowestWritten = end;
  region.highestWritten = start;
  region.mask = mask;
  return 0;
}

void releaseRegion(ImageRegion& region) noexcept {
  // Move-assigning a fresh record frees the old buffer along with the fields.
  region = ImageRegion{};
}

}  // namespace navk
