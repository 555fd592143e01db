// The Intel HEX record parser and the loader around it.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "common/console.h"
#include "fuzz_support.h"
#include "update/firmware_image.h"
#include "update/hex_parser.h"

using namespace navk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::MemoryFile file;
  const std::string text(reinterpret_cast<const char*>(data), size);

  std::optional<FirmwareImage> parsed = FirmwareImage::create();
  FUZZ_CHECK(parsed);
  std::istringstream in(text);
  std::vector<std::string> messages;
  const int result = parseHexRecords(in, parsed->regions(), &messages);
  FUZZ_CHECK(result == 0 || result == -1);
  FUZZ_CHECK(messages.size() == (result == 0 ? 0u : 1u));
  for (const ImageRegion& r : parsed->regions()) {
    FUZZ_CHECK(r.data.size() == r.end - r.start + 1);
    if (r.receivedData) FUZZ_CHECK(r.start <= r.lowestWritten && r.lowestWritten <= r.highestWritten && r.highestWritten <= r.end);
  }

  // The loader reads the same bytes from a file and comes to the same image.
  file.set(text);
  RecordingConsole console;
  const std::optional<FirmwareImage> loaded = loadFirmwareImage(file.path(), console);
  FUZZ_CHECK(loaded.has_value() == (result == 0));
  FUZZ_CHECK(console.lines.size() == (loaded ? 0u : 1u));
  if (loaded) {
    FUZZ_CHECK(loaded->lower().data == parsed->lower().data);
    FUZZ_CHECK(loaded->upper().data == parsed->upper().data);
    FUZZ_CHECK(loaded->lower().highestWritten == parsed->lower().highestWritten);
    const int blocks = blockCount(loaded->lower());
    FUZZ_CHECK(blocks >= 1 && blocks * kTransferBlockSize <= static_cast<int>(kImageBoundary));
  }
  return 0;
}
