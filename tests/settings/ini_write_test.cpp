/*
 * Tests writeValues on real files. It takes a file path, a section and an array of KeyValue pairs
 * and applies them all in one write. writeString wraps it for a single key. The expected results
 * are whole-file bytes: only the target line changes, a missing section or file is created with
 * the file's own line ending, and one pair that cannot be stored leaves the file untouched.
 */
#include "settings/ini_file.h"
#include "settings/ini_text.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace navk::ini {
namespace {

bool writeString(const std::string& file, std::string_view section, std::string_view key, std::string_view value) {
  const KeyValue values[] = {{key, std::string(value)}};
  return writeValues(file, section, values);
}

const std::string kCrLf = std::string(NAVK_TEST_DATA_DIR) + "/ini/mixed_crlf.ini";

// Builds the expected text by one substitution in the original. The two checks require `from` to
// occur exactly once, so the expectation cannot end up matching the wrong place.
std::string replacedOnce(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST(IniWrite, ChangesOnlyTheWrittenKeyInAFileWithOtherContent) {
  const std::string original = test::readBytes(kCrLf);
  struct Case {
    const char* key;
    const char* value;
    std::string expected;
  };
  // "HWID" finds "HwId" regardless of case and keeps that spelling and the blanks around "=".
  // ucPot1 is absent, so it is added after the section's last key, Legend, with CR LF.
  const Case cases[] = {
      {"HWID", "17", replacedOnce(original, "  HwId = 4660\r\n", "  HwId = 17\r\n")},
      {"ucPot0", "7", replacedOnce(original, "ucPot0=12\r\n", "ucPot0=7\r\n")},
      {"ucPot1", "5",
       replacedOnce(original, "Legend=Standardwerte\r\n", "Legend=Standardwerte\r\nucPot1=5\r\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    test::TempDir dir;
    const std::string path = dir.file("settings.ini");
    test::writeBytes(path, original);
    ASSERT_TRUE(writeString(path, "Navk", c.key, c.value));
    EXPECT_EQ(test::readBytes(path), c.expected);
  }
}

TEST(IniWrite, MissingSectionIsAppendedWithTheFileLineEndings) {
  const std::string original = test::readBytes(kCrLf);
  test::TempDir dir;
  const std::string path = dir.file("settings.ini");
  test::writeBytes(path, original);
  ASSERT_TRUE(writeString(path, "Extra", "Key", "v"));
  EXPECT_EQ(test::readBytes(path), original + "\r\n[Extra]\r\nKey=v\r\n");
}

TEST(IniWrite, NewFileGetsTheSectionAndKeysInWritingOrder) {
  test::TempDir dir;
  const std::string path = dir.file("new.ini");
  ASSERT_TRUE(writeString(path, "Navk", "HWID", "4660"));
  EXPECT_EQ(test::readBytes(path), "[Navk]\nHWID=4660\n");
  // "hwid" replaces the existing HWID line in place with value 17, while Version and Legend are
  // appended after it in the order given.
  const KeyValue more[] = {{"Version", "140"}, {"Legend", "Standardwerte"}, {"hwid", "17"}};
  ASSERT_TRUE(writeValues(path, "Navk", more));
  EXPECT_EQ(test::readBytes(path), "[Navk]\nHWID=17\nVersion=140\nLegend=Standardwerte\n");
}

// Whether the bad pair comes first or last, writeValues returns false and the file keeps its old
// bytes. So every pair is checked before anything is written.
TEST(IniWrite, OneKeyThatCannotBeStoredKeepsTheWholeWriteOut) {
  test::TempDir dir;
  const std::string path = dir.file("settings.ini");
  test::writeBytes(path, "[Navk]\nLegend=old\n");
  const KeyValue lineBreakLast[] = {{"HWID", "1"}, {"Legend", "two\nlines"}};
  EXPECT_FALSE(writeValues(path, "Navk", lineBreakLast));
  const KeyValue badNameFirst[] = {{"a=b", "v"}, {"Legend", "new"}};
  EXPECT_FALSE(writeValues(path, "Navk", badNameFirst));
  EXPECT_EQ(test::readBytes(path), "[Navk]\nLegend=old\n");
}

}  // namespace
}  // namespace navk::ini
