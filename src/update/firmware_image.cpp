#include "update/firmware_image.h"

#include <sstream>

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

FirmwareFile readFirmwareFile(const std::string& fileName) {
  FirmwareFile loaded;
  loaded.file = readInputFile(fileName, kMaxHexFileBytes);
  if (!loaded.file.ok()) return loaded;
  // 16 KiB; if even that cannot be had there is nothing sensible to show.
  std::optional<FirmwareImage> image = FirmwareImage::create();
  if (!image) return loaded;

  std::istringstream text(std::move(loaded.file.text));
  std::vector<std::string> messages;
  if (parseHexRecords(text, image->regions(), &messages) != 0) {
    loaded.parserMessage = messages.front();
    return loaded;  // the regions are released with the image
  }
  loaded.image = std::move(image);
  return loaded;
}

std::string loadFailureLine(const std::string& fileName, const FirmwareFile& loaded) {
  if (loaded.file.isWrongKind()) return inputProblemText(fileName, loaded.file);
  if (!loaded.file.ok()) return tr("Fehler: kann Datei nicht öffnen");
  if (loaded.parserMessage.empty()) return {};  // no memory for the image: nothing sensible to show
  return NAVK_TRF("Fehler: Datei %s ist kein gueltges Hex-File\n", fileName.c_str());
}

std::optional<FirmwareImage> loadFirmwareImage(const std::string& fileName, Console& console) {
  FirmwareFile loaded = readFirmwareFile(fileName);
  if (const std::string line = loadFailureLine(fileName, loaded); !loaded.image && !line.empty()) {
    console.append(line);
  }
  return std::move(loaded.image);
}

int blockCount(const ImageRegion& lower) {
  return static_cast<int>(lower.highestWritten / kTransferBlockSize + 1);
}

bool lowerRegionReceivedData(const FirmwareImage& image) { return image.lower().receivedData; }

}  // namespace navk
