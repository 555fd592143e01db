#include "update/firmware_image.h"

#include <fstream>

#include "platform/i18n.h"
#include "update/hex_parser.h"

namespace navk {
namespace {

constexpr std::uint32_t kFullAddressMask = 0xFFFFFFFF;
constexpr std::uint8_t kErasedByte = 0xFF;

}  // namespace

std::optional<FirmwareImage> FirmwareImage::create() {
  FirmwareImage image;
  if (createRegion(image.lower(), 0, kImageBoundary - 1, kFullAddressMask, kErasedByte) != 0 ||
      createRegion(image.upper(), kImageBoundary, kImageSize - 1, kFullAddressMask, kErasedByte) != 0)
    return std::nullopt;
  return image;
}

std::optional<FirmwareImage> loadFirmwareImage(const std::string& fileName, Console& console) {
  std::ifstream file(fileName);  // text mode
  if (!file.is_open()) {
    console.append(tr("Fehler: kann Datei nicht öffnen"));
    return std::nullopt;
  }
  // 16 KiB; if even that cannot be had there is nothing sensible to show.
  std::optional<FirmwareImage> image = FirmwareImage::create();
  if (!image) return std::nullopt;

  const int result = parseHexRecords(file, image->regions());
  file.close();
  if (result != 0) {
    console.append(NAVK_TRF("Fehler: Datei %s ist kein gueltges Hex-File\n", fileName.c_str()));
    return std::nullopt;  // the regions are released with the image
  }
  return image;
}

int blockCount(const ImageRegion& lower) {
  return static_cast<int>(lower.highestWritten / kTransferBlockSize + 1);
}

bool lowerRegionReceivedData(const FirmwareImage& image) { return image.lower().receivedData; }

}  // namespace navk
