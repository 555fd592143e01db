/*
 * Reads INI data files from disk with findValue, and numbers with parseInt. Two helpers act like a
 * string read with a default and an integer read with a default. The tests fix the lookup rules,
 * how blanks and quotes are stripped, which bytes count as a line ending, and how over-long values
 * are cut to kMaxValueLength bytes without splitting a UTF-8 character.
 */
#include "settings/ini_number.h"
#include "settings/ini_text.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace navk::ini {
namespace {

const std::string kValues = std::string(NAVK_TEST_DATA_DIR) + "/ini/values.ini";
const std::string kCrLf = std::string(NAVK_TEST_DATA_DIR) + "/ini/mixed_crlf.ini";

// The default is returned only when the section or key is absent. A key that is present with an
// empty value gives "".
std::string readString(const std::string& file, std::string_view section, std::string_view key,
                       std::string_view defaultValue) {
  return findValue(test::readBytes(file), section, key).value_or(std::string(defaultValue));
}

// A value that is present but has no leading number still gives the default, through parseInt. An
// absent key gives the default without any parsing.
int readInt(const std::string& file, std::string_view section, std::string_view key, int defaultValue) {
  const std::optional<std::string> value = findValue(test::readBytes(file), section, key);
  return value ? parseInt(*value, defaultValue) : defaultValue;
}

TEST(IniRead, TextValuesLoseBlanksAndEnclosingQuotes) {
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  // Only one matching pair of enclosing quotes, double or single, is removed. A lone quote or a
  // mismatched pair stays in the value. Names match without regard to case. A duplicate key yields
  // its first value. A key that appears only in another section is not found.
  const Case cases[] = {
      {"Navk", "HWID", "4660"},  // not the key before the section, nor the comment
      {"Navk", "Legend", "  quoted with blanks  "},
      {"Navk", "Blanks", ""},
      {"Navk", "QuotedEmpty", ""},
      {"Navk", "OneQuote", "\""},
      {"Navk", "InnerQuotes", "say \"hi\" there"},
      {"Navk", "HalfQuoted", "\"open"},
      {"Navk", "SingleQuoted", "  single quotes  "},
      {"Navk", "MixedQuotes", "\"mixed'"},
      {"Navk", "OneSingle", "'"},
      {"Navk", "Empty", ""},  // present but empty is not the default
      {"Navk", "Dup", "first"},
      {"NAVK", "legend", "  quoted with blanks  "},
      {"other", "ONLY", "other section"},
      {"Navk", "Only", "<default>"},
      {"Navk", "Missing", "<default>"},
      {"Missing", "HWID", "<default>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(readString(kValues, c.section, c.key, "<default>"), c.expected);
  }
}

TEST(IniRead, CrLfLineEndingsAreNotPartOfTheValue) {
  EXPECT_EQ(readString(kCrLf, "Navk", "Legend", ""), "Standardwerte");
  EXPECT_EQ(readInt(kCrLf, "Navk", "hwid", 0), 4660);
}

TEST(IniRead, NumbersAndTheirDefaults) {
  EXPECT_EQ(readInt(kValues, "Navk", "Hex", -1), 31);
  EXPECT_EQ(readInt(kValues, "Navk", "QuotedNumber", -1), 42);
  EXPECT_EQ(readInt(kValues, "Navk", "Text", -1), -1);
  EXPECT_EQ(readInt(kValues, "Navk", "Empty", -1), -1);
  EXPECT_EQ(readInt(kValues, "Navk", "Missing", -1), -1);
}

// Only LF, or CR LF, ends a line. A CR on its own belongs to the value, even when text follows it,
// so "1\ry=2" is one value.
TEST(IniRead, ALoneCrIsPartOfItsLine) {
  EXPECT_EQ(findValue("[A]\nx=1\r", "A", "x"), "1\r");
  EXPECT_EQ(findValue("[A]\nx=1\ry=2\n", "A", "x"), "1\ry=2");
  // With "\r\r\n", the first CR is part of the value and the second belongs to the CR LF line
  // ending.
  EXPECT_EQ(findValue("[A]\nx=1\r\r\n", "A", "x"), "1\r");
  EXPECT_EQ(findValue("[A]\r\nx=1\r\n", "A", "x"), "1");
}

// The Umlaut line holds kMaxValueLength+1 bytes, and its two-byte character straddles the limit.
// So the whole character is dropped, which leaves kMaxValueLength-1 bytes rather than a split
// sequence.
TEST(IniRead, LongValuesAreCutWithoutSplittingACharacter) {
  test::TempDir dir;
  const std::string path = dir.file("long.ini");
  const std::string umlaut = "\xC3\xA4";  // two bytes in UTF-8
  test::writeBytes(path, "[Navk]\nAscii=" + std::string(3000, 'a') + "\nUmlaut=" +
                             std::string(kMaxValueLength - 1, 'b') + umlaut + "\n");
  EXPECT_EQ(readString(path, "Navk", "Ascii", ""), std::string(kMaxValueLength, 'a'));
  EXPECT_EQ(readString(path, "Navk", "Umlaut", ""), std::string(kMaxValueLength - 1, 'b'));
}

}  // namespace
}  // namespace navk::ini
