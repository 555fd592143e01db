#include "update/firmware_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "support/temp_dir.h"
#include "update/hex_text.h"

namespace navk {
namespace {

using test::TempFile;

const std::string kHexData = std::string(NAVK_TEST_DATA_DIR) + "/hex/";

TEST(LoadFirmwareImage, ReportsAFileThatCannotBeOpened) {
  RecordingConsole console;
  EXPECT_FALSE(loadFirmwareImage(kHexData + "no_such_file.hex", console));
  EXPECT_EQ(console.lines, std::vector<std::string>{"Fehler: kann Datei nicht öffnen"});
}

TEST(LoadFirmwareImage, APathThatIsNoFileIsNamedAndAReadErrorIsReportedAsUnopenable) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.file("fw.hex"));
  ASSERT_EQ(::mkfifo(dir.file("pipe.hex").c_str(), 0600), 0);  // an open would wait for a writer
  const std::string big = dir.file("big.hex");
  test::writeBytes(big, "");
  std::filesystem::resize_file(big, kMaxHexFileBytes + 1);
  struct Case {
    std::string path;
    std::string line;
  };
  const Case cases[] = {
      {dir.file("fw.hex"), "Fehler: " + dir.file("fw.hex") + " ist ein Verzeichnis, keine Datei"},
      {dir.file("pipe.hex"), "Fehler: " + dir.file("pipe.hex") + " ist eine Pipe (FIFO), keine Datei"},
      {"/dev/zero", "Fehler: /dev/zero ist ein Gerät, keine Datei"},
      {big, "Fehler: Datei " + big + " ist zu groß (mehr als 16 MiB)"},
      // Reading this fails with EIO; it used to leave as an exception.
      {"/proc/self/mem", "Fehler: kann Datei nicht öffnen"},
  };
  for (const Case& c : cases) {
    RecordingConsole console;
    EXPECT_FALSE(loadFirmwareImage(c.path, console)) << c.path;
    EXPECT_EQ(console.lines, std::vector<std::string>{c.line});
  }
}

TEST(LoadFirmwareImage, ReportsAnInvalidFileByNameOnly) {
  // A data record, then a line break with nothing after it: the empty read
  // at the end is not a record.
  TempFile file(test::dataRecord(0x0000, {0x01, 0x02}) + "\n");
  RecordingConsole console;
  EXPECT_FALSE(loadFirmwareImage(file.path(), console));
  EXPECT_EQ(console.lines,
            std::vector<std::string>{"Fehler: Datei " + file.path() + " ist kein gueltges Hex-File\n"});
}

TEST(LoadFirmwareImage, LoadsAFileWithWindowsLineEnds) {
  RecordingConsole console;
  auto image = loadFirmwareImage(kHexData + "windows_line_ends.hex", console);
  ASSERT_TRUE(image);
  EXPECT_TRUE(console.lines.empty());
  const auto& lower = image->lower().data;
  EXPECT_EQ(lower[0x0000], 0x30);
  EXPECT_EQ(lower[0x005C], 0x8C);  // last byte of the 93-byte record
  EXPECT_EQ(lower[0x005D], 0xFF);
  EXPECT_EQ((std::vector<std::uint8_t>(lower.begin() + 0x100, lower.begin() + 0x104)),
            (std::vector<std::uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}));
  EXPECT_EQ(image->lower().highestWritten, 0x0103u);
  EXPECT_EQ(image->upper().data[0], 0x11);
  EXPECT_EQ(image->upper().data[1], 0x22);
  EXPECT_EQ(blockCount(image->lower()), 5);
}

TEST(LoadFirmwareImage, TellsAnEmptyImageFromOneByteAtAddressZero) {
  TempFile empty(test::kEndOfFileRecord + "\n");
  TempFile oneByte(test::dataRecord(0x0000, {0x42}) + "\n" + test::kEndOfFileRecord + "\n");
  RecordingConsole console;

  auto nothing = loadFirmwareImage(empty.path(), console);
  auto something = loadFirmwareImage(oneByte.path(), console);
  ASSERT_TRUE(nothing);
  ASSERT_TRUE(something);
  EXPECT_EQ(nothing->lower().highestWritten, something->lower().highestWritten);
  EXPECT_FALSE(lowerRegionReceivedData(*nothing));
  EXPECT_TRUE(lowerRegionReceivedData(*something));
  EXPECT_EQ(something->lower().data[0], 0x42);
  EXPECT_TRUE(console.lines.empty());
}

TEST(LoadFirmwareImage, KeepsTheRecordsThatRanPastTheProgramMemoryAndTellsEach) {
  // One record across the boundary to the upper region, one across the end
  // of the image: only the first had bytes bound for the program memory.
  TempFile file(test::dataRecord(0x0000, {0x42}) + "\n" + test::dataRecord(0x39F8, test::countingBytes(16)) + "\n" +
                test::dataRecord(0x3FF8, test::countingBytes(16)) + "\n" + test::kEndOfFileRecord + "\n");
  RecordingConsole console;

  auto image = loadFirmwareImage(file.path(), console);

  ASSERT_TRUE(image);
  EXPECT_TRUE(console.lines.empty()) << "told by whoever flashes or checks the file";
  ASSERT_EQ(image->recordsPastProgramMemory().size(), 1u);
  const OverrunRecord& r = image->recordsPastProgramMemory()[0];
  EXPECT_EQ(r.address, 0x39F8u);
  EXPECT_EQ(r.length, 16u);
  EXPECT_EQ(r.bytesInside, 8u);
  EXPECT_EQ(pastProgramMemoryLine(r),
            "Datensatz bei 0x39F8 ragt über das Ende des Programmspeichers hinaus und wird weder geladen noch "
            "programmiert (davon im Programmspeicher: 8 von 16 Byte)!");
  EXPECT_TRUE(std::all_of(image->lower().data.begin() + 0x39F8, image->lower().data.end(), [](auto b) { return b == 0xFF; }));
  EXPECT_EQ(image->lower().highestWritten, 0u);
}

// objcopy writes 16-byte records with CR LF line ends and an end-of-file
// record: the format firmware builds hand over.
TEST(LoadFirmwareImage, LoadsExactlyWhatObjcopyWrote) {
  std::mt19937 random(14000);
  std::string binary(14'000, '\0');
  for (char& byte : binary) byte = static_cast<char>(random());
  TempFile input(binary, ".bin");
  TempFile output("");
  const std::string command =
      "objcopy -I binary -O ihex '" + input.path() + "' '" + output.path() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  RecordingConsole console;
  auto image = loadFirmwareImage(output.path(), console);
  ASSERT_TRUE(image) << (console.lines.empty() ? "" : console.lines.front());
  const auto& lower = image->lower().data;
  EXPECT_TRUE(std::equal(binary.begin(), binary.end(), lower.begin(),
                         [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
  EXPECT_TRUE(std::all_of(lower.begin() + 14'000, lower.end(), [](auto b) { return b == 0xFF; }));
  EXPECT_EQ(std::ranges::count(image->upper().data, 0xFF), 1'536);
  EXPECT_EQ(image->lower().lowestWritten, 0u);
  EXPECT_EQ(image->lower().highestWritten, 13'999u);
  EXPECT_EQ(blockCount(image->lower()), 219);
}

}  // namespace
}  // namespace navk
