#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/console.h"
#include "platform/input_file.h"
#include "update/hex_image.h"
#include "update/hex_parser.h"

namespace navk {

// The device's program memory as the tool sees it: [0, kImageBoundary - 1] is
// the lower region, the part the bootloader takes; [kImageBoundary,
// kImageSize - 1] is the upper region, loaded and then dropped with the image.
constexpr std::uint32_t kImageBoundary = 0x3A00;
constexpr std::uint32_t kImageSize = 0x4000;

// The bootloader takes the lower region in blocks of this many bytes.
constexpr int kTransferBlockSize = 64;

// The largest HEX file taken. A whole program image in 16-byte records is
// about 46 KB; the limit leaves room for files that also carry data for
// other memories, which the loader drops.
constexpr std::size_t kMaxHexFileBytes = 16 * kMebibyte;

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

  // Data records that began in the program memory and ran past its end (into
  // the upper region or beyond), in file order. The loader drops each whole,
  // so not even its bytes inside the program memory are flashed.
  const std::vector<OverrunRecord>& recordsPastProgramMemory() const { return pastProgramMemory_; }
  // Keeps those of the parser's overruns that began in the lower region.
  void notePastProgramMemory(std::span<const OverrunRecord> overruns);

  ImageRegion& lower() { return regions_[0]; }
  const ImageRegion& lower() const { return regions_[0]; }
  ImageRegion& upper() { return regions_[1]; }
  const ImageRegion& upper() const { return regions_[1]; }
  // Lower first: the order in which the HEX parser searches them.
  std::span<ImageRegion> regions() { return regions_; }

 private:
  FirmwareImage() = default;
  std::array<ImageRegion, 2> regions_;
  std::vector<OverrunRecord> pastProgramMemory_;
};

// A HEX file read and parsed into a fresh image, without a word to the
// operator: the steps of loadFirmwareImage for callers that report on their
// own.
struct FirmwareFile {
  InputFile file;                      // how reading went; a file not read is not parsed
  std::optional<FirmwareImage> image;  // when the parser accepted every record
  std::string parserMessage;           // the parser's failure text, untranslated
};
FirmwareFile readFirmwareFile(const std::string& fileName);

// The console line for a file that did not load: what it is when it is no
// file of its kind (a directory, a FIFO, a device, too large), "Fehler: kann
// Datei nicht öffnen" when it cannot be read, else "Fehler: Datei <name> ist
// kein gueltges Hex-File" (the parser's own text is not shown); empty when
// there was no memory for the image.
std::string loadFailureLine(const std::string& fileName, const FirmwareFile& loaded);

// Loads an Intel HEX file into a fresh image (text mode: CR LF is one line
// break). A file that does not load is reported on the console with
// loadFailureLine and gives nullopt.
std::optional<FirmwareImage> loadFirmwareImage(const std::string& fileName, Console& console);

// The console line for a record the loader left out at the end of the
// program memory: its address, and how many of its bytes lay inside.
std::string pastProgramMemoryLine(const OverrunRecord& record);

// Blocks the bootloader needs for the lower region: every block from address
// 0 up to and including the one holding the highest written address.
int blockCount(const ImageRegion& lower);

// True when at least one data byte landed in the lower region. An image
// without any is not worth transferring.
bool lowerRegionReceivedData(const FirmwareImage& image);

}  // namespace navk
