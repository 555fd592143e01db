#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "settings/ini_file.h"
#include "support/temp_dir.h"

namespace navk {
namespace {

using test::readBytes;
using test::TempDir;
using test::writeBytes;

ParameterBlock sampleBlock() {
  ParameterBlock b{};
  for (int a = 0; a < kParameterCount; ++a) b[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(200 + a);
  return b;
}

TEST(SettingsFile, SaveThenLoadGivesBackAddresses8To27TheLabelAndTheComment) {
  TempDir dir;
  const std::string path = dir.file("set.ini");
  const ParameterBlock saved = sampleBlock();
  ASSERT_TRUE(saveSettingsFile(path, "HW?", saved, "Halle 3, Band 2"));

  const SettingsFile file = loadSettingsFile(path);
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
  EXPECT_EQ(readBytes(path),
            "[Navk]\nHWID=42\nVersion=140\nCycle=3\nConfig=0\nucQTmin=0\nucDynTime=0\nucOffsetMin=0\nucOffsetMax=0\n"
            "ucCH0TimeMin=0\nucCH0TimeMax=0\nucCH1TimeMin=0\nucCH1TimeMax=0\nucCH2TimeMin=0\nucCH2TimeMax=0\n"
            "ucPot0=0\nucPot1=0\nucPot2=0\nucOffsetDyn=0\nucSteigungMin=0\nucSteigungMax=0\nucSteigungDyn=0\n"
            "ucTempKompFaktor=128\nLegend=Standardwerte\n");
}

TEST(SettingsFile, ValuesAreReadByTheNumberRuleAndCutToOneByte) {
  TempDir dir;
  const std::string path = dir.file("odd.ini");
  writeBytes(path,
             "[navk]\nucOffsetMin=0x1F\nucOffsetMax=$1F\nucOffsetDyn=300\nucCH0TimeMin=abc\nucCH0TimeMax=-1\n"
             "Legend=   \nHWID=\"  17  \"\nVersion=396\n");
  const SettingsFile f = loadSettingsFile(path);
  EXPECT_EQ(f.block[12], 31);
  EXPECT_EQ(f.block[13], 31);
  EXPECT_EQ(f.block[23], 44);
  EXPECT_EQ(f.block[14], 0);
  EXPECT_EQ(f.block[15], 255);
  EXPECT_EQ(f.legend, "");
  EXPECT_EQ(f.hardwareId, "  17  ");
  EXPECT_EQ(fileVersionLine(f.version), "Datei: V1.40");  // 396 keeps its low 8 bits: 140
}

TEST(SettingsFile, AnUnrelatedFileLoadsAsZeros) {
  TempDir dir;
  const std::string path = dir.file("other.ini");
  writeBytes(path, "[Other]\nCycle=5\nLegend=x\n");
  const SettingsFile f = loadSettingsFile(path);
  EXPECT_EQ(f.block, ParameterBlock{});
  EXPECT_EQ(f.hardwareId, "");
  EXPECT_EQ(f.legend, "");
  EXPECT_EQ(fileVersionLine(f.version), "Datei: V0.00");
}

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
  EXPECT_EQ(after.find("\n", 0) - 1, after.find("\r\n", 0)) << "CR LF endings stay";
  EXPECT_EQ(loadSettingsFile(path).block[8], sampleBlock()[8]);
}

TEST(SettingsFile, ReadOnlyTargetIsRefusedAndLeftAlone) {
  TempDir dir;
  const std::string path = dir.file("ro.ini");
  writeBytes(path, "[Navk]\nHWID=1\n");
  ::chmod(path.c_str(), 0444);
  EXPECT_FALSE(saveSettingsFile(path, "42", sampleBlock(), "c"));
  EXPECT_EQ(readBytes(path), "[Navk]\nHWID=1\n");
  EXPECT_EQ(ini::cannotWriteMessage(path), "nach " + path + " kann nicht geschrieben werden");
}

// Refuses the rename of the n-th update.
class RenameRefused : public ini::FileOps {
 public:
  explicit RenameRefused(int failAt) : failAt_(failAt) {}
  int rename(const char* from, const char* to) override {
    if (++count_ == failAt_) {
      errno = EIO;
      return -1;
    }
    return FileOps::rename(from, to);
  }

 private:
  int failAt_;
  int count_ = 0;
};

TEST(SettingsFile, AFailureHalfWayKeepsTheKeysWrittenAndNeverLeavesAPartialFile) {
  TempDir dir;
  const std::string path = dir.file("half.ini");
  RenameRefused ops(4);  // HWID, Version, Cycle go through; Config fails
  EXPECT_FALSE(saveSettingsFile(path, "42", sampleBlock(), "c", ops));
  EXPECT_EQ(readBytes(path), "[Navk]\nHWID=42\nVersion=140\nCycle=208\n");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

}  // namespace
}  // namespace navk
