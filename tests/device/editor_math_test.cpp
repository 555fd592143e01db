#include "device/editor_math.h"

#include <gtest/gtest.h>

#include "device/parameter_block.h"

namespace navk {
namespace {

TEST(EditorMath, TimesAreFiveMillisecondSteps) {
  EXPECT_EQ(minTimeText(0), "Aus");
  EXPECT_EQ(minTimeText(30), "150ms");
  EXPECT_EQ(minTimeText(200), "1000ms");
  EXPECT_EQ(dynTimeText(1), "5ms");
  EXPECT_EQ(dynTimeText(255), "1275ms");
}

TEST(EditorMath, SlopeCodesDecodeBitByBit) {
  const std::pair<int, int> cases[] = {{1, 1}, {3, 4}, {5, 8}, {7, 11}, {255, 502}, {128, 255}, {0, 0}, {256 + 3, 4}};
  for (const auto& [code, slope] : cases) EXPECT_EQ(decodeSlope(code), slope) << code;
}

TEST(EditorMath, StaticLevelsFromOffsetsAndDecodedSlopes) {
  // Offsets 20 (off) and 40 (on), slope codes 1 and 3 showing 1 and 4.
  const StaticLevels l = staticLevels(40, decodeSlope(3), 20, decodeSlope(1));
  EXPECT_EQ(l.max, "= Off:20...21");
  EXPECT_EQ(l.min, "= On :40...44");
  EXPECT_EQ(l.diff, "=Diff:20...23");
  EXPECT_FALSE(l.overlap);

  const StaticLevels equal = staticLevels(20, 1, 20, 1);
  EXPECT_EQ(equal.diff, "=Diff:0...0");
  EXPECT_TRUE(equal.overlap);
  const StaticLevels inverted = staticLevels(10, 1, 30, 4);
  EXPECT_EQ(inverted.diff, "=Diff:-20...-23");
  EXPECT_TRUE(inverted.overlap);
  EXPECT_TRUE(offsetsImplausible(20, 20));
  EXPECT_TRUE(offsetsImplausible(10, 30));
  EXPECT_FALSE(offsetsImplausible(40, 20));
  EXPECT_EQ(dynamicLevelText(9, 8), "=Delta:9...17");
}

TEST(EditorMath, TemperatureFactorIsExactWithTheLocaleSeparator) {
  struct Case {
    int position;
    char separator;
    const char* text;
  };
  const Case cases[] = {
      {0, '.', "0 = default"},       {128, '.', "128 = 1"},        {96, ',', "96 = 0,75"},
      {1, ',', "1 = 0,0078125"},     {255, '.', "255 = 1.9921875"}, {64, '.', "64 = 0.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(tempFactorText(c.position, c.separator), c.text);
  for (int p = 0; p < 256; ++p) EXPECT_EQ(tempFactor(p), static_cast<float>(p) / 128.0f);
}

TEST(ConfigByte, FieldsRoundTripAndUnusedBitsAreCleared) {
  const ConfigFields f = decodeConfig(0xFF);
  EXPECT_EQ(f.outputLogic, 1);
  EXPECT_EQ(f.evaluation, 1);
  EXPECT_TRUE(f.internalReference);
  EXPECT_TRUE(f.temperatureCompensation);
  EXPECT_EQ(f.outputType, 3);
  EXPECT_EQ(encodeConfig(f), 0xCF) << "bits 4 and 5 are always written as 0";

  ConfigFields none;
  none.outputLogic = -1;
  none.evaluation = -1;
  none.outputType = -1;
  EXPECT_EQ(encodeConfig(none), 0xC3) << "no entry chosen sets the bits";
}

TEST(ParameterTable, KeysSitAtTheirAddresses) {
  EXPECT_EQ(addressOfKey("Cycle"), 8);
  EXPECT_EQ(addressOfKey("ucTempKompFaktor"), 27);
  EXPECT_EQ(addressOfKey("ucPot1"), 21);
  EXPECT_FALSE(addressOfKey("Legend").has_value());
  for (int a = 0; a < kParameterCount; ++a) EXPECT_EQ(kParameters[static_cast<std::size_t>(a)].address, a);
}

}  // namespace
}  // namespace navk
