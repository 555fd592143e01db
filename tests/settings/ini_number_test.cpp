#include "settings/ini_number.h"

#include <gtest/gtest.h>

namespace navk::ini {
namespace {

constexpr int kDefault = -99;

TEST(IniNumber, DecimalHexadecimalAndNoNumber) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {
      {"300", 300},
      {"0", 0},
      {"-1", -1},
      {"+7", 7},
      {"0x1F", 31},
      {"0X1f", 31},
      {"$1F", 31},
      {"$ff", 255},
      {"12abc", 12},     // the leading number counts
      {"0x1Fzz", 31},
      {"0x", 0},         // too short for hexadecimal: decimal 0, then "x"
      {"-0x10", 0},      // a sign makes it decimal
      {"0xFFFFFFFF", -1},
      {"4294967296", 0},  // wraps around in 32 bits
      {"abc", kDefault},
      {"", kDefault},
      {"0xZZ", kDefault},
      {"$", kDefault},
      {"$-1", kDefault},
      {"-", kDefault},
      {"- 5", kDefault},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseInt(c.text, kDefault), c.expected) << '"' << c.text << '"';
  }
}

TEST(IniNumber, LowByteKeepsTheLowEightBits) {
  EXPECT_EQ(lowByte(300), 44);
  EXPECT_EQ(lowByte(256), 0);
  EXPECT_EQ(lowByte(255), 255);
  EXPECT_EQ(lowByte(-1), 255);
  EXPECT_EQ(lowByte(parseInt("-1", 0)), 255);
}

}  // namespace
}  // namespace navk::ini
