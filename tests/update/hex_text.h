#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace navk::test {

// One Intel HEX record line (upper-case, no line break) with its checksum.
inline std::string hexRecord(std::uint8_t type, std::uint16_t address,
                             const std::vector<std::uint8_t>& data) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string line = ":";
  std::uint8_t sum = 0;
  const auto put = [&](std::uint8_t b) {
    line += kDigits[b >> 4];
    line += kDigits[b & 0x0F];
    sum = static_cast<std::uint8_t>(sum + b);
  };
  put(static_cast<std::uint8_t>(data.size()));
  put(static_cast<std::uint8_t>(address >> 8));
  put(static_cast<std::uint8_t>(address & 0xFF));
  put(type);
  for (std::uint8_t b : data) put(b);
  put(static_cast<std::uint8_t>(-sum));
  return line;
}

inline std::string dataRecord(std::uint16_t address, const std::vector<std::uint8_t>& data) {
  return hexRecord(0x00, address, data);
}

// Count bytes 0x00, 0x01, ... starting at `first`.
inline std::vector<std::uint8_t> countingBytes(int count, std::uint8_t first = 0) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

inline const std::string kEndOfFileRecord = ":00000001FF";

// A file in the temporary folder, removed again when the object goes.
class TempFile {
 public:
  explicit TempFile(std::string_view contents, std::string_view suffix = ".hex") {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("navk_update_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) +
             std::string(suffix));
    std::ofstream out(path_, std::ios::binary);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }

  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace navk::test
