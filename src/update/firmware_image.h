#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "common/console.h"
#include "update/hex_image.h"

namespace navk {

// The device's program memory as the tool sees it: [0, kImageBoundary - 1] is
// the lower region, the part the bootloader takes; [kImageBoundary,
// kImageSize - 1] is the upper region, loaded and then dropped with the image.
constexpr std::uint32_t kImageBoundary = 0x3A00;
constexpr std::uint32_t kImageSize = 0x4000;

// The bootloader takes the lower region in blocks of this many bytes.
constexpr int kTransferBlockSize = 64;

// The two regions of a firmware image, all 0xFF until records are loaded.
// Owns their buffers; they are released with the image.
class FirmwareImage {
 public:
  // Both regions created with mask 0xFFFFFFFF and fill 0xFF; nullopt when a
  // buffer cannot be allocated.
  static std::optional<FirmwareImage> create();

  FirmwareImage(FirmwareImage&&) noexcept = default;
  FirmwareImage& operator=(FirmwareImage&&) noexcept = default;
  FirmwareImage(const FirmwareImage&) = delete;
  FirmwareImage& operator=(const FirmwareImage&) = delete;
  ~FirmwareImage() = default;

  ImageRegion& lower() { return regions_[0]; }
  const ImageRegion& lower() const { return regions_[0]; }
  ImageRegion& upper() { return regions_[1]; }
  const ImageRegion& upper() const { return regions_[1]; }
  // Lower first: the order in which the HEX parser searches them.
  std::span<ImageRegion> regions() { return regions_; }

 private:
  FirmwareImage() = default;
  std::array<ImageRegion, 2> regions_;
};

// Loads an Intel HEX file (opened in text mode) into a fresh image. A file
// that cannot be opened, or that the HEX parser rejects, is reported on the
// console and gives nullopt. The parser's own failure text is not shown.
std::optional<FirmwareImage> loadFirmwareImage(const std::string& fileName, Console& console);

// Blocks the bootloader needs for the lower region: every block from address
// 0 up to and including the one holding the highest written address.
int blockCount(const ImageRegion& lower);

// True when at least one data byte landed in the lower region. An image
// without any is not worth transferring.
bool lowerRegionReceivedData(const FirmwareImage& image);

}  // namespace navk
