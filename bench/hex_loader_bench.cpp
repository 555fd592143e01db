// Throughput of the Intel HEX loader on a full 16 KiB program image, written
// as firmware builds write it: 16-byte data records, CR LF line ends.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "common/console.h"
#include "update/firmware_image.h"
#include "update/hex_parser.h"

namespace navk {
namespace {

constexpr std::uint32_t kRecordBytes = 16;

std::string fullImageHex() {
  std::mt19937 random(0x4000);
  std::string text;
  char pair[3];
  for (std::uint32_t address = 0; address < kImageSize; address += kRecordBytes) {
    std::uint8_t record[4 + kRecordBytes + 1] = {kRecordBytes, static_cast<std::uint8_t>(address >> 8),
                                                 static_cast<std::uint8_t>(address), 0x00};
    std::uint8_t sum = 0;
    for (std::uint32_t i = 0; i < 4 + kRecordBytes; ++i) {
      if (i >= 4) record[i] = static_cast<std::uint8_t>(random());
      sum = static_cast<std::uint8_t>(sum + record[i]);
    }
    record[4 + kRecordBytes] = static_cast<std::uint8_t>(-sum);
    text += ':';
    for (std::uint8_t b : record) {
      std::snprintf(pair, sizeof pair, "%02X", b);
      text += pair;
    }
    text += "\r\n";
  }
  return text + ":00000001FF\r\n";
}

void reportRates(benchmark::State& state, std::size_t textBytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * textBytes));
  state.counters["images/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The parser alone, over text already in memory.
void BM_HexParserFullImage(benchmark::State& state) {
  const std::string text = fullImageHex();
  for (auto _ : state) {
    auto image = FirmwareImage::create();
    std::istringstream in(text);
    if (parseHexRecords(in, image->regions()) != 0 || image->upper().highestWritten != kImageSize - 1) {
      state.SkipWithError("the generated image did not load");
      break;
    }
    benchmark::DoNotOptimize(image->lower().data.data());
  }
  reportRates(state, text.size());
}
BENCHMARK(BM_HexParserFullImage);

// The whole load step: open the file, create the regions, parse, close.
void BM_LoadFirmwareImageFile(benchmark::State& state) {
  const std::string text = fullImageHex();
  const auto path = std::filesystem::temp_directory_path() /
                    ("navk_bench_full_image_" + std::to_string(::getpid()) + ".hex");
  std::ofstream(path, std::ios::binary) << text;
  RecordingConsole console;
  for (auto _ : state) {
    auto image = loadFirmwareImage(path.string(), console);
    if (!image) {
      state.SkipWithError("the generated image did not load");
      break;
    }
    benchmark::DoNotOptimize(image->lower().data.data());
  }
  std::filesystem::remove(path);
  reportRates(state, text.size());
}
BENCHMARK(BM_LoadFirmwareImageFile);

}  // namespace
}  // namespace navk
