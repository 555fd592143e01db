// The commands that write files: save (settings) and hex --bin (program
// memory), and the checks of hex.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/navkctl_process.h"

namespace navk::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(NavkctlSave, BeforeAnyReadTheHardwareIdIsUnknownAndTheCommentIsTheDefault) {
  TempDir dir;
  const std::string file = dir.file("blank.ini");
  // Saving needs no device: nothing is listed, nothing opened.
  const NavkctlRun run = runNavkctl({"--simulate=fast,adapters=0", "save", file}, dir);

  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = NavkctlRun::lines(readBytes(file));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "[Navk]");
  EXPECT_EQ(lines[1], "HWID=HW-ID?");
  EXPECT_EQ(lines[2], "Version=140");
  EXPECT_EQ(lines[3], "Cycle=0");
  EXPECT_EQ(lines.back(), "Legend=Standardwerte");
}

TEST(NavkctlSave, KeepsWhatTheUnitReportedAndWhatIdProgrammingChanged) {
  TempDir dir;
  const std::string file = dir.file("unit.ini");
  writeBytes(file, "[Line]\nStation=4\n[Navk]\nCycle=6\nOperator=kept\n");

  const NavkctlRun run = runNavkctl({"--simulate=fast", "--yes", "connect", "read", "id", "300", "--catalogue",
                                     dataFile("catalogue.json"), "save", file},
                                    dir);

  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = NavkctlRun::lines(readBytes(file));
  // The ID just programmed, the read's comment, the device's values, the TK
  // of the catalogue; the file's other lines stay.
  EXPECT_THAT(lines, Contains("HWID=300"));
  EXPECT_THAT(lines, Contains("Legend=Ausgelesene Werte Nr.1"));
  EXPECT_THAT(lines, Contains("Cycle=3"));
  EXPECT_THAT(lines, Not(Contains("Cycle=6")));
  EXPECT_THAT(lines, Contains("ucTempKompFaktor=5"));
  EXPECT_THAT(lines, Contains("Station=4"));
  EXPECT_THAT(lines, Contains("Operator=kept"));
}

TEST(NavkctlSave, AFileThatCannotBeWrittenIsAnInvalidFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder.ini"));
  // /dev/full used to be read for ever before the write.
  for (const std::string& target : {dir.file("no/such/folder/a.ini"), dir.file("folder.ini"), std::string("/dev/full")}) {
    const NavkctlRun run = runNavkctl({"save", target}, dir);
    EXPECT_EQ(run.exitCode, 6) << target;
    EXPECT_THAT(run.err, HasSubstr("nach " + target + " kann nicht geschrieben werden"));
  }
}

TEST(NavkctlHex, ReportsTheImageAndWritesTheProgramMemoryUpToItsLastByte) {
  TempDir dir;
  const std::string hex = dir.file("fw.hex");
  const std::string bin = dir.file("fw.bin");
  writeBytes(hex, hexRecord(0x0010, {0xAA, 0xBB}) + hexRecord(0x0100, {0x5A}) + hexRecord(0, {}, 1));

  const NavkctlRun run = runNavkctl({"hex", hex, "--bin", bin}, dir);

  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.outLines(), Contains("highest address: 0x0100"));
  // Blocks of 64 bytes from address 0 up to the one holding 0x100.
  EXPECT_THAT(run.outLines(), Contains("blocks: 5"));
  std::string expected(0x101, '\xFF');
  expected[0x10] = '\xAA';
  expected[0x11] = '\xBB';
  expected[0x100] = '\x5A';
  EXPECT_EQ(readBytes(bin), expected);
}

TEST(NavkctlHex, RefusesFilesTheLoaderRejectsWithTheParsersOwnText) {
  struct Case {
    std::string contents;
    std::string message;
  };
  const std::vector<Case> cases = {
      {":0100000000FE\n:00000001FF\n", "hex2bin error: crc checksum error"},
      {"0100000000FF\n", "hex2bin error: bad record format"},
      {hexRecord(0, {1}, 2) + ":00000001FF\n", "hex2bin error: extended segment address record not supported"},
      // Only the upper region, which is never transferred.
      {hexRecord(0x3A00, {1, 2}) + ":00000001FF\n", "holds no data for the program memory"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string hex = dir.file("bad.hex");
    writeBytes(hex, c.contents);
    const NavkctlRun run = runNavkctl({"hex", hex, "--bin", dir.file("out.bin")}, dir);
    EXPECT_EQ(run.exitCode, 6) << c.message;
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.bin"))) << c.message;
  }
}

}  // namespace
}  // namespace navk::test
