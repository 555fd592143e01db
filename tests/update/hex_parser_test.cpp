#include "update/hex_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <random>
#include <sstream>

#include "platform/i18n.h"
#include "update/firmware_image.h"
#include "update/hex_text.h"

namespace navk {

void PrintTo(const OverrunRecord& r, std::ostream* os) {
  *os << strprintf("{0x%04X, %u bytes, region %zu, %u inside}", static_cast<unsigned>(r.address),
                   static_cast<unsigned>(r.length), r.region, static_cast<unsigned>(r.bytesInside));
}

namespace {

using test::countingBytes;
using test::dataRecord;
using test::hexRecord;
using test::kEndOfFileRecord;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kBadFormat = "hex2bin error: bad record format";
constexpr const char* kTooShort = "hex2bin error: record length too short";
constexpr const char* kChecksum = "hex2bin error: crc checksum error";

std::string lines(std::initializer_list<std::string> records, const std::string& lineEnd = "\n") {
  std::string text;
  for (const auto& r : records) text += r + lineEnd;
  return text;
}

std::string withWrongChecksum(std::string record) {
  record.back() = record.back() == '0' ? '1' : '0';
  return record;
}

std::string lowerCase(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

struct Landed {
  std::uint32_t address;
  Bytes bytes;
};

struct ParseCase {
  std::string name;
  std::string text;
  int result;
  std::string message;  // empty: success, no message
  std::vector<Landed> landed;
  std::uint32_t lowerHighestWritten;
  bool lowerReceivedData;
  std::vector<OverrunRecord> overruns = {};  // records that ran past the end of their region
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

// The first byte where the loaded image and the expected one differ.
std::string firstDifference(const FirmwareImage& image, const std::vector<Landed>& landed) {
  std::vector<std::uint8_t> expected(kImageSize, 0xFF);
  for (const auto& l : landed) std::ranges::copy(l.bytes, expected.begin() + l.address);
  std::vector<std::uint8_t> actual = image.lower().data;
  actual.insert(actual.end(), image.upper().data.begin(), image.upper().data.end());
  if (actual.size() != expected.size()) return "image size " + std::to_string(actual.size());
  for (std::size_t a = 0; a < actual.size(); ++a) {
    if (actual[a] != expected[a])
      return strprintf("address 0x%04zX holds 0x%02X, expected 0x%02X", a, actual[a], expected[a]);
  }
  return "";
}

std::vector<ParseCase> parseCases() {
  const Bytes a = countingBytes(16, 0xA0);
  const Bytes b = countingBytes(16, 0x50);
  const Bytes c = countingBytes(16, 0x70);
  const Bytes b93 = countingBytes(93, 0x01);
  const Bytes b94 = countingBytes(94, 0x01);
  const Bytes b95 = countingBytes(95, 0x01);
  const std::string eof = kEndOfFileRecord;
  return {
      {"EndOfFileRecordOnly", lines({eof}), 0, "", {}, 0x0000, false},
      {"EmptyFile", "", -1, kBadFormat, {}, 0x0000, false},
      {"MissingEndOfFileRecordWithFinalLineBreak", lines({dataRecord(0x0100, a)}), -1, kBadFormat,
       {{0x0100, a}}, 0x010F, true},
      {"MissingEndOfFileRecordWithoutFinalLineBreak", dataRecord(0x0100, a), 0, "",
       {{0x0100, a}}, 0x010F, true},
      {"BlankLineBetweenRecords", lines({dataRecord(0x0000, a), "", dataRecord(0x0020, b), eof}),
       -1, kBadFormat, {{0x0000, a}}, 0x000F, true},
      {"LineNotStartingWithColon", lines({" " + eof}), -1, kBadFormat, {}, 0x0000, false},
      {"LineShorterThanAnyRecord", lines({":000001F"}), -1, kTooShort, {}, 0x0000, false},
      {"CountLargerThanTheLineHolds", lines({":10000000FF"}), -1, kTooShort, {}, 0x0000, false},
      {"RecordCrossingTheBoundaryIsDroppedWhole",
       lines({dataRecord(0x39F0, a), dataRecord(0x39F8, b), eof}), 0, "", {{0x39F0, a}}, 0x39FF,
       true, {{.address = 0x39F8, .length = 16, .region = 0, .bytesInside = 8}}},
      {"RecordWithOneByteBeforeTheBoundaryIsDroppedWhole",
       lines({dataRecord(0x39FF, {0x11, 0x22}), eof}), 0, "", {}, 0x0000, false,
       {{.address = 0x39FF, .length = 2, .region = 0, .bytesInside = 1}}},
      {"RecordCrossingTheImageEndIsDroppedWhole",
       lines({dataRecord(0x0000, a), dataRecord(0x3FF8, b), dataRecord(0x3FF0, c), eof}), 0, "",
       {{0x0000, a}, {0x3FF0, c}}, 0x000F, true,
       {{.address = 0x3FF8, .length = 16, .region = 1, .bytesInside = 8}}},
      {"RecordsPastTheEndAreListedInFileOrder",
       lines({dataRecord(0x3FFC, a), dataRecord(0x39FA, b), eof}), 0, "", {}, 0x0000, false,
       {{.address = 0x3FFC, .length = 16, .region = 1, .bytesInside = 4},
        {.address = 0x39FA, .length = 16, .region = 0, .bytesInside = 6}}},
      // Its last address wraps below its first; it holds no data to lose.
      {"EmptyRecordAtAddressZeroIsDroppedWithoutAWord", lines({":0000000000", eof}), 0, "", {},
       0x0000, false},
      {"RecordsAtAndAbove0x4000Dropped",
       lines({dataRecord(0x3A00, a), dataRecord(0x4000, b), dataRecord(0xFFF0, c), eof}), 0, "",
       {{0x3A00, a}}, 0x0000, false},
      {"ExtendedLinearAddressMovesDataOutAndBack",
       lines({dataRecord(0x0010, a), hexRecord(4, 0, {0x00, 0x01}), dataRecord(0x0020, b),
              hexRecord(4, 0, {0x00, 0x00}), dataRecord(0x0030, c), eof}),
       0, "", {{0x0010, a}, {0x0030, c}}, 0x003F, true},
      // With a count of 1 the second address byte is the record's checksum.
      {"ExtendedLinearAddressCountNotExamined",
       lines({hexRecord(4, 0, {0x00}), dataRecord(0x0040, b), eof}), 0, "", {}, 0x0000, false},
      {"WrongChecksumKeepsEarlierRecords",
       lines({dataRecord(0x0000, a), withWrongChecksum(dataRecord(0x0010, b)),
              dataRecord(0x0020, c), eof}),
       -1, kChecksum, {{0x0000, a}}, 0x000F, true},
      {"StartAddressRecordsIgnored",
       lines({hexRecord(3, 0, {0x00, 0x00, 0x38, 0x00}), hexRecord(5, 0, {0x00, 0x00, 0x12, 0x34}),
              dataRecord(0x0000, a), eof}),
       0, "", {{0x0000, a}}, 0x000F, true},
      {"ExtendedSegmentAddressFails",
       lines({dataRecord(0x0000, a), hexRecord(2, 0, {0x10, 0x00}), dataRecord(0x0010, b), eof}),
       -1, "hex2bin error: extended segment address record not supported", {{0x0000, a}}, 0x000F,
       true},
      {"UnknownRecordTypeFails", lines({hexRecord(6, 0, {}), eof}), -1,
       "hex2bin error: unknown record type 6", {}, 0x0000, false},
      {"EndOfFileRecordEndsReading",
       lines({dataRecord(0x0000, a), eof, dataRecord(0x0010, b), "garbage"}), 0, "",
       {{0x0000, a}}, 0x000F, true},
      {"NinetyFiveDataBytesDoNotFitALine", lines({dataRecord(0x0000, b95), eof}), -1, kTooShort,
       {}, 0x0000, false},
      // 199 characters without the line break: the record is taken, then its
      // line break is read as a line of its own.
      {"NinetyFourDataBytesPushTheLineBreakIntoTheNextRead", lines({dataRecord(0x0000, b94), eof}),
       -1, kBadFormat, {{0x0000, b94}}, 0x005D, true},
      {"NinetyThreeDataBytesFitWithTheLineBreak", lines({dataRecord(0x0000, b93), eof}), 0, "",
       {{0x0000, b93}}, 0x005C, true},
      {"CrLfLineEnds", lines({dataRecord(0x0000, a), dataRecord(0x0100, b), eof}, "\r\n"), 0, "",
       {{0x0000, a}, {0x0100, b}}, 0x010F, true},
      // 198 characters plus CR LF fit only if CR LF counts as one character.
      {"CrLfIsOneBreakBeforeTheLineIsMeasured",
       lines({dataRecord(0x0000, b93) + " ", eof}, "\r\n"), 0, "", {{0x0000, b93}}, 0x005C, true},
      {"LowerCaseHexDigits", lowerCase(lines({dataRecord(0x03A0, {0xAB, 0xCD, 0xEF}), eof})), 0,
       "", {{0x03A0, {0xAB, 0xCD, 0xEF}}}, 0x03A2, true},
      // An empty data record copies nothing but still moves the marks to its
      // address - 1; the image counts as holding no data.
      {"EmptyDataRecordMovesHighestWritten", lines({":00010000FF", eof}), 0, "", {}, 0x00FF,
       false},
      // " 5" is 5; "-2" is -2, kept as the byte 0xFE.
      {"PairsConvertLikeStrtol", lines({":01000000 5FA", ":01001000-2F1", eof}), 0, "",
       {{0x0000, {0x05}}, {0x0010, {0xFE}}}, 0x0010, true},
      {"NulByteEndsTheLineText", lines({std::string(":010000") + '\0' + "0005FA", eof}), -1,
       kTooShort, {}, 0x0000, false},
      {"TextAfterANulByteIsSkippedWithItsLine",
       lines({dataRecord(0x0000, a) + '\0' + "junk", eof}), 0, "", {{0x0000, a}}, 0x000F, true},
  };
}

class HexParserCase : public ::testing::TestWithParam<ParseCase> {};

TEST_P(HexParserCase, LoadsWhatTheRulesAllow) {
  const ParseCase& c = GetParam();
  auto image = FirmwareImage::create();
  ASSERT_TRUE(image);
  std::istringstream in(c.text);
  std::vector<std::string> messages;
  std::vector<OverrunRecord> overruns;

  EXPECT_EQ(parseHexRecords(in, image->regions(), &messages, &overruns), c.result);
  EXPECT_EQ(overruns, c.overruns);
  if (c.message.empty())
    EXPECT_TRUE(messages.empty()) << messages.front();
  else
    EXPECT_EQ(messages, std::vector<std::string>{c.message});
  EXPECT_EQ(firstDifference(*image, c.landed), "");
  EXPECT_EQ(image->lower().highestWritten, c.lowerHighestWritten);
  EXPECT_EQ(lowerRegionReceivedData(*image), c.lowerReceivedData);
}

INSTANTIATE_TEST_SUITE_P(Files, HexParserCase, ::testing::ValuesIn(parseCases()),
                         [](const auto& c) { return c.param.name; });

TEST(HexParser, FirstRegionInOrderTakesTheRecordEvenWhenItDoesNotFit) {
  ImageRegion regions[2];
  ASSERT_EQ(createRegion(regions[0], 0x0100, 0x01FF, 0x0000FFFF, 0x00), 0);
  ASSERT_EQ(createRegion(regions[1], 0x0000, 0xFFFF, 0xFFFFFFFF, 0x00), 0);
  std::istringstream in(lines({
      hexRecord(4, 0, {0x00, 0x01}),
      dataRecord(0x0150, {0x11}),  // 0x10150 masked into the first region
      hexRecord(4, 0, {0x00, 0x00}),
      dataRecord(0x01F8, countingBytes(16)),  // starts in the first, runs past its end
      dataRecord(0x0200, {0x22}),
      kEndOfFileRecord,
  }));

  std::vector<OverrunRecord> overruns;
  EXPECT_EQ(parseHexRecords(in, regions, nullptr, &overruns), 0);
  EXPECT_EQ(overruns, (std::vector<OverrunRecord>{{.address = 0x01F8, .length = 16, .region = 0, .bytesInside = 8}}));
  EXPECT_EQ(regions[0].data[0x50], 0x11);
  EXPECT_EQ(regions[0].lowestWritten, 0x0150u);
  EXPECT_EQ(regions[0].highestWritten, 0x0150u);
  EXPECT_EQ(std::ranges::count(regions[1].data, 0x00), 0xFFFF);
  EXPECT_EQ(regions[1].data[0x0200], 0x22);
  EXPECT_EQ(regions[1].lowestWritten, 0x0200u);
}

TEST(HexParser, LeavesTheStreamRightAfterTheEndOfFileRecord) {
  auto image = FirmwareImage::create();
  std::istringstream in(lines({dataRecord(0, {1}), kEndOfFileRecord, "next"}));
  ASSERT_EQ(parseHexRecords(in, image->regions()), 0);
  std::string rest;
  std::getline(in, rest);
  EXPECT_EQ(rest, "next");
}

TEST(HexParser, SplitsAHugeLineAndStopsAtItsFirstPiece) {
  auto image = FirmwareImage::create();
  // The first 199 characters form an empty data record at address 0, which
  // is dropped; the next piece lacks the colon.
  std::istringstream in(":" + std::string(1'000'000, '0') + "\n" + kEndOfFileRecord);
  std::vector<std::string> messages;
  EXPECT_EQ(parseHexRecords(in, image->regions(), &messages), -1);
  EXPECT_EQ(messages, std::vector<std::string>{kBadFormat});
  EXPECT_EQ(static_cast<std::streamoff>(in.tellg()), 2 * kHexLineCapacity);
  EXPECT_EQ(firstDifference(*image, {}), "");
}

TEST(HexPairValue, AgreesWithStrtolOnEveryPairOfCharacters) {
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const char text[3] = {static_cast<char>(first), static_cast<char>(second), '\0'};
      const long expected = std::strtol(text, nullptr, 16);
      ASSERT_EQ(hexPairValue(text[0], text[1]), expected) << "pair " << first << ", " << second;
    }
  }
}

// Random record-like lines, valid ones mutated and plain noise: the parser
// must always answer, say why when it fails, and only ever write inside the
// range it reports as written.
TEST(HexParser, SurvivesArbitraryInput) {
  std::mt19937 random(20240611);
  const std::string alphabet = std::string(":0123456789ABCDEFabcdef+- \t\r\n\x1a\xff") + '\0';
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int run = 0; run < 2000; ++run) {
    std::string text;
    for (int l = pick(8); l >= 0; --l) {
      std::string line;
      switch (pick(3)) {
        case 0:
          line = hexRecord(static_cast<std::uint8_t>(pick(8)), static_cast<std::uint16_t>(random()),
                           countingBytes(pick(100), static_cast<std::uint8_t>(random())));
          break;
        case 1:
          line = dataRecord(static_cast<std::uint16_t>(pick(0x4100)), countingBytes(pick(20)));
          line[1 + pick(static_cast<int>(line.size()) - 1)] = alphabet[pick(alphabet.size())];
          break;
        default:
          for (int n = pick(300); n > 0; --n)
            line += pick(4) ? alphabet[pick(alphabet.size())] : static_cast<char>(random());
      }
      text += line + (pick(4) ? "\n" : "\r\n");
    }
    auto image = FirmwareImage::create();
    std::istringstream in(text);
    std::vector<std::string> messages;
    std::vector<OverrunRecord> overruns;
    const int result = parseHexRecords(in, image->regions(), &messages, &overruns);

    ASSERT_TRUE(result == 0 || result == -1);
    // Each record listed began inside its region and did not fit it.
    for (const OverrunRecord& r : overruns) {
      ASSERT_LT(r.region, image->regions().size());
      const ImageRegion& region = image->regions()[r.region];
      ASSERT_GE(r.address, region.start);
      ASSERT_LE(r.address, region.end);
      ASSERT_EQ(r.bytesInside, region.end - r.address + 1);
      ASSERT_LT(r.bytesInside, r.length);
    }
    ASSERT_EQ(messages.size(), result == 0 ? 0u : 1u);
    if (result != 0) {
      ASSERT_EQ(messages[0].rfind("hex2bin error: ", 0), 0u);
    }
    for (const ImageRegion& region : image->regions()) {
      ASSERT_EQ(region.data.size(), region.end - region.start + 1);
      for (std::uint32_t a = region.start; a <= region.end; ++a) {
        if (region.data[a - region.start] != 0xFF) {
          ASSERT_GE(a, region.lowestWritten);
          ASSERT_LE(a, region.highestWritten);
        }
      }
    }
  }
}

}  // namespace
}  // namespace navk
