#include "update/hex_parser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/i18n.h"

namespace navk {
namespace {

// ':' plus count, address, type and checksum pairs.
constexpr int kShortestRecordLength = 11;
// Count, address high, address low, type, up to the data bytes that fit a
// line, checksum.
constexpr int kMostRecordBytes = (kHexLineCapacity - kShortestRecordLength) / 2 + 5;

constexpr const char* kBadRecordFormat = "hex2bin error: bad record format";
constexpr const char* kRecordTooShort = "hex2bin error: record length too short";
constexpr const char* kChecksumError = "hex2bin error: crc checksum error";
constexpr const char* kSegmentNotSupported =
    "hex2bin error: extended segment address record not supported";
constexpr const char* kUnknownRecordType = "hex2bin error: unknown record type %d";

enum RecordType : std::uint8_t {
  kData = 0,
  kEndOfFile = 1,
  kExtendedSegmentAddress = 2,
  kStartSegmentAddress = 3,
  kExtendedLinearAddress = 4,
  kStartLinearAddress = 5,
};

struct Line {
  std::array<char, kHexLineCapacity> chars{};
  // Characters before the first NUL: a NUL ends the text of a line the way
  // it ends a C string, though the reader still consumes the line past it.
  int length = 0;

  std::uint8_t byte(int k) const {
    return static_cast<std::uint8_t>(hexPairValue(chars[2 * k + 1], chars[2 * k + 2]));
  }
};

// One pass of the line reader: at most kHexLineCapacity characters, ending
// after the line break when it fits. CR directly before LF is read as part of
// the line break, so files with Windows line ends count the same as LF files.
// Running into the end of the stream sets its eofbit.
Line readLine(std::istream& in) {
  Line line;
  std::streambuf* source = in.rdbuf();
  if (source == nullptr) return line;
  using Traits = std::istream::traits_type;
  int stored = 0;
  while (stored < kHexLineCapacity) {
    Traits::int_type ch = source->sbumpc();
    if (Traits::eq_int_type(ch, Traits::eof())) {
      in.setstate(std::ios::eofbit);
      break;
    }
    if (ch == '\r') {
      const Traits::int_type next = source->sgetc();
      if (Traits::eq_int_type(next, Traits::eof())) {
        in.setstate(std::ios::eofbit);
      } else if (next == '\n') {
        source->sbumpc();
        ch = '\n';
      }
    }
    line.chars[stored++] = Traits::to_char_type(ch);
    if (ch == '\n') break;
  }
  const auto* text = line.chars.data();
  const auto* nul = static_cast<const char*>(std::memchr(text, '\0', stored));
  line.length = nul ? static_cast<int>(nul - text) : stored;
  return line;
}

int fail(std::vector<std::string>* messages, std::string text) {
  if (messages) messages->push_back(std::move(text));
  return -1;
}

void copyDataRecord(std::span<ImageRegion> regions, std::uint32_t absolute,
                    std::span<const std::uint8_t> data, std::vector<OverrunRecord>* overruns) {
  const auto holds = [absolute](const ImageRegion& r) {
    const std::uint32_t masked = absolute & r.mask;
    return r.start <= masked && masked <= r.end;
  };
  const auto found = std::ranges::find_if(regions, holds);
  if (found == regions.end()) return;
  ImageRegion& region = *found;

  absolute &= region.mask;
  const auto count = static_cast<std::uint32_t>(data.size());
  // Unsigned on purpose: an empty record at address 0 wraps to the top of the
  // address space and is dropped like any record that runs past the end.
  const std::uint32_t last = absolute + count - 1;
  const bool wrapped = count > 0 && last < absolute;
  if (last > region.end || wrapped) {
    // An empty record loses no data; it is not worth a word.
    if (overruns && count > 0) {
      overruns->push_back({.address = absolute,
                           .length = count,
                           .region = static_cast<std::size_t>(found - regions.begin()),
                           .bytesInside = region.end - absolute + 1});
    }
    return;
  }
  const std::size_t offset = absolute - region.start;
  // A released region has no buffer left to take the bytes.
  if (offset + count > region.data.size()) return;

  std::ranges::copy(data, region.data.begin() + static_cast<std::ptrdiff_t>(offset));
  region.lowestWritten = std::min(region.lowestWritten, absolute);
  region.highestWritten = std::max(region.highestWritten, last);
  if (count > 0) region.receivedData = true;
}

}  // namespace

int hexPairValue(char first, char second) noexcept {
  const char pair[2] = {first, second};
  const auto isBlank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  const auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  int i = 0;
  while (i < 2 && isBlank(pair[i])) ++i;
  bool negative = false;
  if (i < 2 && (pair[i] == '+' || pair[i] == '-')) negative = pair[i++] == '-';
  int value = 0;
  for (; i < 2 && digit(pair[i]) >= 0; ++i) value = value * 16 + digit(pair[i]);
  return negative ? -value : value;
}

int parseHexRecords(std::istream& in, std::span<ImageRegion> regions,
                    std::vector<std::string>* messages, std::vector<OverrunRecord>* overruns) {
  std::uint32_t upperAddress = 0;
  bool endOfFileSeen = false;
  while (!in.eof() && !endOfFileSeen) {
    const Line line = readLine(in);
    if (line.length == 0 || line.chars[0] != ':') return fail(messages, kBadRecordFormat);
    if (line.length < kShortestRecordLength) return fail(messages, kRecordTooShort);
    const int count = line.byte(0);
    if (line.length < 2 * count + kShortestRecordLength) return fail(messages, kRecordTooShort);

    // Bytes past the checksum stay 0; only an extended linear address record
    // with a count below 2 looks at one (its second address byte).
    std::array<std::uint8_t, kMostRecordBytes> bytes{};
    for (int k = 0; k <= count + 4; ++k) bytes[k] = line.byte(k);
    const std::span<const std::uint8_t> data(bytes.data() + 4, static_cast<std::size_t>(count));

    std::uint8_t sum = 0;
    for (int k = 0; k <= count + 3; ++k) sum = static_cast<std::uint8_t>(sum + bytes[k]);
    if (static_cast<std::uint8_t>(-sum) != bytes[count + 4]) return fail(messages, kChecksumError);

    const std::uint8_t type = bytes[3];
    if (type > kStartLinearAddress) return fail(messages, strprintf(kUnknownRecordType, type));

    const std::uint32_t address = bytes[1] * 256u + bytes[2];
    switch (type) {
      case kData:
        copyDataRecord(regions, upperAddress * 65536u + address, data, overruns);
        break;
      case kEndOfFile:
        endOfFileSeen = true;
        break;
      case kExtendedSegmentAddress:
        return fail(messages, kSegmentNotSupported);
      case kExtendedLinearAddress:
        upperAddress = bytes[4] * 256u + bytes[5];
        break;
      default:  // start addresses mean nothing to a flashed image
        break;
    }
  }
  return 0;
}

}  // namespace navk
