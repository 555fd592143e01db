/*
 * Tests the in-memory INI editing functions. withValue returns a copy of the text with one key of
 * one section set, and findValue must read the written value back from that copy. A table of
 * before/after texts fixes where a replaced or added line goes, and how line endings, a byte order
 * mark and quoting are kept. isStorable decides which section, key and value combinations
 * withValue can write so that they read back unchanged.
 */
#include "settings/ini_text.h"

#include <gtest/gtest.h>

#include <string>

namespace navk::ini {
namespace {

// Each case is checked twice: the whole edited text must match byte for byte, and reading the key
// back must give the value that was written. So a quoting rule that changes the layout but loses
// the value still fails.
TEST(IniEdit, ChangesOnlyWhatTheKeyNeeds) {
  struct Case {
    const char* what;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
  };
  // Section and key names match without regard to case, so "A" finds "[a]" and "KEY" finds "Key".
  // Only the part after the blanks that follow "=" is replaced. A value with blanks at its ends,
  // such as "  v ", is written inside double quotes, because a read strips unquoted blanks and one
  // enclosing pair of quotes.
  const Case cases[] = {
      {"value replaced, spelling and blanks around = kept", "[a]\n  Key =  old value  \n", "A",
       "KEY", "new", "[a]\n  Key =  new\n"},
      {"same key in another section untouched", "[B]\nk=1\n[A]\nk=2\n", "A", "k", "3",
       "[B]\nk=1\n[A]\nk=3\n"},
      {"first of duplicate keys replaced", "[A]\nk=1\nk=2\n", "A", "k", "9", "[A]\nk=9\nk=2\n"},
      {"key added after the last key, before the gap to the next section",
       "[A]\na=1\n\n; about B\n[B]\nb=2\n", "A", "k", "v",
       "[A]\na=1\nk=v\n\n; about B\n[B]\nb=2\n"},
      {"key added right after the line of a section without keys",
       "[A]\n;k=commented out\n\n[B]\nk=1\n", "A", "k", "v",
       "[A]\nk=v\n;k=commented out\n\n[B]\nk=1\n"},
      {"a key before any section is no key of the section", "k=1\n[A]\n", "A", "k", "v",
       "k=1\n[A]\nk=v\n"},
      {"section appended after a blank line", "[A]\nk=1\n", "B", "j", "2",
       "[A]\nk=1\n\n[B]\nj=2\n"},
      {"no second blank line when the text ends with one", "[A]\nk=1\n\n", "B", "j", "2",
       "[A]\nk=1\n\n[B]\nj=2\n"},
      {"empty text", "", "A", "k", "v", "[A]\nk=v\n"},
      {"last line without line ending: replaced", "[A]\nk=1", "A", "k", "2", "[A]\nk=2"},
      {"last line without line ending: key added", "[A]\nk=1", "A", "j", "2",
       "[A]\nk=1\nj=2\n"},
      {"last line without line ending: section added", "[A]\nk=1", "B", "j", "2",
       "[A]\nk=1\n\n[B]\nj=2\n"},
      {"CR LF kept on the lines written", "[A]\r\nk=1\r\n", "A", "j", "2",
       "[A]\r\nk=1\r\nj=2\r\n"},
      {"CR LF on an appended section", "[A]\r\nk=1", "B", "j", "2",
       "[A]\r\nk=1\r\n\r\n[B]\r\nj=2\r\n"},
      {"byte order mark kept", "\xEF\xBB\xBF[A]\nk=1\n", "A", "k", "2",
       "\xEF\xBB\xBF[A]\nk=2\n"},
      {"empty value", "[A]\nk=1\n", "A", "k", "", "[A]\nk=\n"},
      // A CR at the very end is part of x's value; LF alone after it would
      // make it a line ending and change x.
      {"lone CR at the end kept in its line: section added", "[A]\nx=1\r", "B", "k", "v",
       "[A]\nx=1\r\r\n\n[B]\nk=v\n"},
      {"lone CR at the end kept in its line: key added", "[A]\nx=1\r", "A", "k", "v",
       "[A]\nx=1\r\r\nk=v\n"},
      {"blanks at the ends kept inside quotation marks", "[A]\nk=1\n", "A", "k", "  v ",
       "[A]\nk=\"  v \"\n"},
      {"enclosing quotation marks kept inside another pair", "[A]\n", "A", "k", "\"v\"",
       "[A]\nk=\"\"v\"\"\n"},
      {"enclosing single quotes kept inside double ones", "[A]\n", "A", "k", "'v'", "[A]\nk=\"'v'\"\n"},
      {"quotation marks inside the value need none", "[A]\n", "A", "k", "say \"hi\"", "[A]\nk=say \"hi\"\n"},
  };
  // SCOPED_TRACE adds the case description to any failure message, so a failing row can be
  // identified.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string after = withValue(c.before, c.section, c.key, c.value);
    EXPECT_EQ(after, c.after);
    // This round trip also covers the quoted cases: k="\"v\"" has to read back as "v" with its own
    // quotes.
    EXPECT_EQ(findValue(after, c.section, c.key), c.value);
  }
  // After a section is appended, x still reads "1\r". The added CR LF ends x's line, so x's own CR
  // stays part of its value.
  EXPECT_EQ(findValue(withValue("[A]\nx=1\r", "B", "k", "v"), "A", "x"), "1\r");
}

// A value is accepted if it is a single line of up to kMaxValueLength bytes, even if it contains
// blanks, "=", ";" or quotes. The refused cases are names that are empty, start or end with a
// blank, contain "]" or "=", or begin with ";" or "[", and values that hold LF or CR.
TEST(IniEdit, RefusesWhatWouldNotReadBackAsItself) {
  EXPECT_TRUE(isStorable("Navk", "Legend", "  any text, with = and ; and \"quotes\"  "));
  EXPECT_TRUE(isStorable("Navk", "Legend", ""));
  EXPECT_TRUE(isStorable("Navk", "Legend", std::string(kMaxValueLength, 'a')));
  EXPECT_FALSE(isStorable("Navk", "Legend", std::string(kMaxValueLength + 1, 'a')));  // a read would cut it

  EXPECT_FALSE(isStorable("", "k", "v"));
  EXPECT_FALSE(isStorable("Navk", "", "v"));
  EXPECT_FALSE(isStorable("Na]vk", "k", "v"));
  EXPECT_FALSE(isStorable(" Navk", "k", "v"));
  EXPECT_FALSE(isStorable("Navk", "a=b", "v"));
  EXPECT_FALSE(isStorable("Navk", "k ", "v"));
  EXPECT_FALSE(isStorable("Navk", ";k", "v"));
  EXPECT_FALSE(isStorable("Navk", "[k", "v"));
  EXPECT_FALSE(isStorable("Navk", "k", "two\nlines"));
  EXPECT_FALSE(isStorable("Navk", "k", "cr\r"));
}

}  // namespace
}  // namespace navk::ini
