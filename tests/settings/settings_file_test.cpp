/*
 * Tests saving and loading settings files. saveSettingsFile writes the hardware id, version 140,
 * parameter bytes 8 to 27 under named keys, and the comment as Legend into section Navk.
 * loadSettingsFile parses them into a SettingsFile, which applySettings copies into a
 * ParameterBlock. Saves go through ini::FileOps, so CountingOps can count the fsync and rename
 * calls and refuse the rename. A load reports an InputProblem for paths that are no readable
 * regular file.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "settings/ini_file.h"
#include "settings/ini_text.h"
#include "support/temp_dir.h"

namespace navk {
namespace {

using test::readBytes;
using test::TempDir;
using test::writeBytes;

// Address a holds 200+a, so every byte from 200 to 227 is distinct and non-zero, and a swapped or
// dropped address shows up.
ParameterBlock sampleBlock() {
  ParameterBlock b{};
  for (int a = 0; a < kParameterCount; ++a) b[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(200 + a);
  return b;
}

// applySettings leaves addresses 0 to 7 as found (filled with 7) and copies only 8 to 27. Version
// 140 is shown as "V1.40".
TEST(SettingsFile, SaveThenLoadGivesBackAddresses8To27TheLabelAndTheComment) {
  TempDir dir;
  const std::string path = dir.file("set.ini");
  const ParameterBlock saved = sampleBlock();
  ASSERT_TRUE(saveSettingsFile(path, "HW?", saved, "Halle 3, Band 2"));

  const LoadedSettings fromFile = loadSettingsFile(path);
  ASSERT_TRUE(fromFile.ok());
  const SettingsFile& file = fromFile.values;
  EXPECT_EQ(file.hardwareId, "HW?");
  EXPECT_EQ(file.version, 140);
  EXPECT_EQ(file.legend, "Halle 3, Band 2");
  ParameterBlock loaded{};
  loaded.fill(7);
  applySettings(file, loaded);
  for (int a = 0; a < kParameterCount; ++a) {
    EXPECT_EQ(loaded[static_cast<std::size_t>(a)], a < 8 ? 7 : saved[static_cast<std::size_t>(a)]) << a;
  }
  EXPECT_EQ(fileVersionLine(file.version), "Datei: V1.40");
}

TEST(SettingsFile, NewFileHoldsTheKeysInTheirOrder) {
  TempDir dir;
  const std::string path = dir.file("new.ini");
  ParameterBlock b{};
  b[8] = 3;
  b[27] = 128;
  ASSERT_TRUE(saveSettingsFile(path, "42", b, "Standardwerte"));
  // The two set bytes show the key order: address 8 is Cycle and address 27 is ucTempKompFaktor,
  // with the keys for 9 to 26 in between.
  EXPECT_EQ(readBytes(path),
            "[Navk]\nHWID=42\nVersion=140\nCycle=3\nConfig=0\nucQTmin=0\nucDynTime=0\nucOffsetMin=0\nucOffsetMax=0\n"
            "ucCH0TimeMin=0\nucCH0TimeMax=0\nucCH1TimeMin=0\nucCH1TimeMax=0\nucCH2TimeMin=0\nucCH2TimeMax=0\n"
            "ucPot0=0\nucPot1=0\nucPot2=0\nucOffsetDyn=0\nucSteigungMin=0\nucSteigungMax=0\nucSteigungDyn=0\n"
            "ucTempKompFaktor=128\nLegend=Standardwerte\n");
}

// The lowercase "[navk]" still matches. Mapping: ucOffsetMin 12, ucOffsetMax 13, ucCH0TimeMin 14,
// ucCH0TimeMax 15, ucOffsetDyn 23. 300 keeps its low byte, 300-256=44. -1 becomes 255. "abc" gives
// 0. Quotes keep HWID's inner blanks.
TEST(SettingsFile, ValuesAreReadByTheNumberRuleAndCutToOneByte) {
  TempDir dir;
  const std::string path = dir.file("odd.ini");
  writeBytes(path,
             "[navk]\nucOffsetMin=0x1F\nucOffsetMax=$1F\nucOffsetDyn=300\nucCH0TimeMin=abc\nucCH0TimeMax=-1\n"
             "Legend=   \nHWID=\"  17  \"\nVersion=396\n");
  const SettingsFile f = loadSettingsFile(path).values;
  EXPECT_EQ(f.block[12], 31);
  EXPECT_EQ(f.block[13], 31);
  EXPECT_EQ(f.block[23], 44);
  EXPECT_EQ(f.block[14], 0);
  EXPECT_EQ(f.block[15], 255);
  EXPECT_EQ(f.legend, "");
  EXPECT_EQ(f.hardwareId, "  17  ");
  EXPECT_EQ(fileVersionLine(f.version), "Datei: V1.40");  // 396 keeps its low 8 bits: 140
}

// Only another section exists, so nothing is read: all bytes are 0 and version 0 is shown as
// "V0.00".
TEST(SettingsFile, AnUnrelatedFileLoadsAsZeros) {
  TempDir dir;
  const std::string path = dir.file("other.ini");
  writeBytes(path, "[Other]\nCycle=5\nLegend=x\n");
  const SettingsFile f = loadSettingsFile(path).values;
  EXPECT_EQ(f.block, ParameterBlock{});
  EXPECT_EQ(f.hardwareId, "");
  EXPECT_EQ(f.legend, "");
  EXPECT_EQ(fileVersionLine(f.version), "Datei: V0.00");
}

// Only keys of the [NAVK] section change. hwid is replaced in place with its lowercase spelling,
// and Extra stays. The new keys go after Extra, before the blank line and [Tail], with the file's
// CR LF endings.
TEST(SettingsFile, SavingIntoAForeignFileChangesOnlyOurKeys) {
  TempDir dir;
  const std::string path = dir.file("shared.ini");
  const std::string before =
      "; tool settings\r\n[Other]\r\nCycle=9\r\n\r\n[NAVK]\r\nhwid=1\r\nExtra=keep me\r\n\r\n[Tail]\r\nx=1\r\n";
  writeBytes(path, before);
  ASSERT_TRUE(saveSettingsFile(path, "42", sampleBlock(), "c"));
  const std::string after = readBytes(path);
  EXPECT_TRUE(after.starts_with("; tool settings\r\n[Other]\r\nCycle=9\r\n\r\n[NAVK]\r\nhwid=42\r\nExtra=keep me\r\n"));
  EXPECT_TRUE(after.ends_with("Legend=c\r\n\r\n[Tail]\r\nx=1\r\n"));
  // The first LF is directly preceded by CR, so the first line keeps CR LF.
  EXPECT_EQ(after.find("\n", 0) - 1, after.find("\r\n", 0)) << "CR LF endings stay";
  EXPECT_EQ(loadSettingsFile(path).values.block[8], sampleBlock()[8]);
}

// With mode 0444, the save returns false and the bytes are unchanged. cannotWriteMessage gives the
// German text naming the path.
TEST(SettingsFile, ReadOnlyTargetIsRefusedAndLeftAlone) {
  TempDir dir;
  const std::string path = dir.file("ro.ini");
  writeBytes(path, "[Navk]\nHWID=1\n");
  ::chmod(path.c_str(), 0444);
  EXPECT_FALSE(saveSettingsFile(path, "42", sampleBlock(), "c"));
  EXPECT_EQ(readBytes(path), "[Navk]\nHWID=1\n");
  EXPECT_EQ(ini::cannotWriteMessage(path), "nach " + path + " kann nicht geschrieben werden");
}

// Counts the flushes and renames, and refuses one of them when told.
class CountingOps : public ini::FileOps {
 public:
  bool refuseRename = false;
  int fsyncs = 0;
  int renames = 0;

  // Calls the base operation, so the sync really happens.
  int fsync(int fd) override {
    ++fsyncs;
    return FileOps::fsync(fd);
  }
  int rename(const char* from, const char* to) override {
    ++renames;
    if (refuseRename) {
      // Sets errno as a failing rename would, so the caller sees an ordinary failure.
      errno = EIO;
      return -1;
    }
    return FileOps::rename(from, to);
  }
};

std::vector<std::string> namesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  return names;
}

// A save writes a temporary file, syncs it once and renames it over the target once.
TEST(SettingsFile, ASaveIsOneReplacementOfTheFile) {
  TempDir dir;
  const std::string path = dir.file("one.ini");
  writeBytes(path, "[Navk]\nHWID=1\n");
  CountingOps ops;
  ASSERT_TRUE(saveSettingsFile(path, "42", sampleBlock(), "c", ops));
  EXPECT_EQ(ops.renames, 1);
  EXPECT_EQ(ops.fsyncs, 1);
  EXPECT_EQ(loadSettingsFile(path).values.legend, "c");
}

// When the rename is refused, the old file keeps its bytes and the temporary file is removed. A
// save to a new path leaves nothing behind either.
TEST(SettingsFile, AFailedSaveLeavesTheFileAsItWasAndNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.file("half.ini");
  writeBytes(path, "[Navk]\nHWID=1\nCycle=9\n");
  CountingOps ops;
  ops.refuseRename = true;
  EXPECT_FALSE(saveSettingsFile(path, "42", sampleBlock(), "c", ops));
  EXPECT_EQ(readBytes(path), "[Navk]\nHWID=1\nCycle=9\n");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"half.ini"});

  EXPECT_FALSE(saveSettingsFile(dir.file("new.ini"), "42", sampleBlock(), "c", ops));
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"half.ini"});
}

// LF, CR LF and a lone CR each become one blank. A comment that is only "\n" becomes " ", which
// needs quotes because a read strips unquoted blanks. The last case drops the character that
// crosses the read limit already at save time.
TEST(SettingsFile, TheCommentIsSavedAsOneLineAndComesBackAsSaved) {
  struct Case {
    std::string comment;
    std::string written;  // the Legend line
    std::string loaded;
  };
  const std::string umlaut = "\xC3\xA4";
  const Case cases[] = {
      {"Halle 3\r\nBand 2\nLinie\r4", "Legend=Halle 3 Band 2 Linie 4", "Halle 3 Band 2 Linie 4"},
      {"\n", "Legend=\" \"", " "},
      {"  eingerückt ", "Legend=\"  eingerückt \"", "  eingerückt "},
      {"\"zitiert\"", "Legend=\"\"zitiert\"\"", "\"zitiert\""},
      {"'zitiert'", "Legend=\"'zitiert'\"", "'zitiert'"},
      // Longer than a load reads: cut where a load would cut it.
      {std::string(ini::kMaxValueLength - 1, 'x') + umlaut, "Legend=" + std::string(ini::kMaxValueLength - 1, 'x'),
       std::string(ini::kMaxValueLength - 1, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written.substr(0, 40));
    TempDir dir;
    const std::string path = dir.file("c.ini");
    ASSERT_TRUE(saveSettingsFile(path, "42", sampleBlock(), c.comment));
    EXPECT_TRUE(readBytes(path).ends_with("\n" + c.written + "\n"));
    EXPECT_EQ(loadSettingsFile(path).values.legend, c.loaded);
  }
}

// Each kind of path that is no readable regular file loads as not ok and reports its own
// InputProblem, instead of being read as an empty file.
TEST(SettingsFile, APathThatIsNoReadableFileLoadsNothing) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder.ini"));
  ASSERT_EQ(::mkfifo(dir.file("fifo.ini").c_str(), 0600), 0);  // an open would wait for a writer
  struct Case {
    std::string path;
    InputProblem problem;
  };
  const Case cases[] = {
      {dir.file("folder.ini"), InputProblem::Directory},
      {dir.file("fifo.ini"), InputProblem::Fifo},
      {"/dev/zero", InputProblem::Device},
      {"/proc/self/mem", InputProblem::ReadError},
      {dir.file("missing.ini"), InputProblem::Missing},
  };
  for (const Case& c : cases) {
    const LoadedSettings loaded = loadSettingsFile(c.path);
    EXPECT_FALSE(loaded.ok()) << c.path;
    EXPECT_EQ(loaded.file.problem, c.problem) << c.path;
  }
}

}  // namespace
}  // namespace navk
