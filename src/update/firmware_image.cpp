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

void FirmwareImage::notePastProgramMemory(std::span<const OverrunRecord> overruns) {
  // A record that began in the upper region would not have been flashed
  // anyway: only the lower region's are news to the operator.
  for (const OverrunRecord& r : overruns) {
    if (r.region == 0) pastProgramMemory_.push_back(r);
  }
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
  std::vector<OverrunRecord> overruns;
  if (parseHexRecords(text, image->regions(), &messages, &overruns) != 0) {
    loaded.parserMessage = messages.front();
    return loaded;  // the regions are released with the image
  }
  image->notePastProgramMemory(overruns);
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

std::string pastProgramMemoryLine(const OverrunRecord& record) {
  // "Byte" as a unit: the wording holds for any count.
  return NAVK_TRF(
      "Datensatz bei 0x%04X ragt über das Ende des Programmspeichers hinaus und wird weder geladen noch "
      "programmiert (davon im Programmspeicher: %u von %u Byte)!",
      static_cast<unsigned>(record.address), static_cast<unsigned>(record.bytesInside),
      static_cast<unsigned>(record.length));
}

int blockCount(const ImageRegion& lower) {
  return static_cast<int>(lower.highestWritten / kTransferBlockSize + 1);
}

bool lowerRegionReceivedData(const FirmwareImage& image) { return image.lower().receivedData; }

}  // namespace navk
