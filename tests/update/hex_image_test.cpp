#include "update/hex_image.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "update/firmware_image.h"

namespace navk {
namespace {

TEST(ImageRegion, CreateFillsTheBufferAndStartsTheWrittenMarksAtOppositeEnds) {
  ImageRegion region;
  region.receivedData = true;  // left over from an earlier use
  ASSERT_EQ(createRegion(region, 0x0100, 0x01FF, 0x0000FFFF, 0xA5), 0);
  EXPECT_EQ(region.start, 0x0100u);
  EXPECT_EQ(region.end, 0x01FFu);
  EXPECT_EQ(region.lowestWritten, 0x01FFu);
  EXPECT_EQ(region.highestWritten, 0x0100u);
  EXPECT_EQ(region.mask, 0x0000FFFFu);
  EXPECT_EQ(region.data.size(), 256u);
  EXPECT_EQ(std::ranges::count(region.data, 0xA5), 256);
  EXPECT_FALSE(region.receivedData);

  releaseRegion(region);
  EXPECT_EQ(region.start, 0u);
  EXPECT_EQ(region.end, 0u);
  EXPECT_EQ(region.lowestWritten, 0u);
  EXPECT_EQ(region.highestWritten, 0u);
  EXPECT_EQ(region.mask, 0u);
  EXPECT_TRUE(region.data.empty());
}

TEST(ImageRegion, CreateRefusesAnEndBeforeTheStart) {
  ImageRegion region;
  EXPECT_EQ(createRegion(region, 0x0200, 0x01FF, 0xFFFFFFFF, 0xFF), -1);
  EXPECT_TRUE(region.data.empty());
  EXPECT_EQ(region.end, 0u);
}

TEST(FirmwareImage, SplitsProgramMemoryAtTheBoundary) {
  auto image = FirmwareImage::create();
  ASSERT_TRUE(image);
  const ImageRegion& lower = image->lower();
  const ImageRegion& upper = image->upper();
  EXPECT_EQ(lower.start, 0x0000u);
  EXPECT_EQ(lower.end, 0x39FFu);
  EXPECT_EQ(lower.data.size(), 14'848u);
  EXPECT_EQ(upper.start, 0x3A00u);
  EXPECT_EQ(upper.end, 0x3FFFu);
  EXPECT_EQ(upper.data.size(), 1'536u);
  for (const ImageRegion& region : {std::cref(lower), std::cref(upper)}) {
    EXPECT_EQ(region.mask, 0xFFFFFFFFu);
    EXPECT_EQ(std::ranges::count(region.data, 0xFF), static_cast<long>(region.data.size()));
  }
}

TEST(FirmwareImage, BlockCountCoversTheBlockWithTheHighestWrittenAddress) {
  struct Case {
    std::uint32_t highestWritten;
    int blocks;
  };
  for (const Case c : {Case{0x0000, 1}, Case{0x003F, 1}, Case{0x0040, 2}, Case{0x39FF, 232}}) {
    ImageRegion lower;
    lower.highestWritten = c.highestWritten;
    EXPECT_EQ(blockCount(lower), c.blocks) << "highest written " << c.highestWritten;
  }
}

}  // namespace
}  // namespace navk
