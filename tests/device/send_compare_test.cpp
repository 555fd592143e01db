#include <gtest/gtest.h>

#include "device/device_operations.h"

namespace navk {
namespace {

TEST(SendCompare, OnlyTheEditedBytesCountAndTheFirstDifferenceIsNamed) {
  struct Case {
    const char* name;
    std::vector<int> changed;  // addresses the device holds differently
    std::optional<int> first;
  };
  const Case cases[] = {
      {"the same", {}, std::nullopt},
      {"carried bytes only", {0, 3, 7}, std::nullopt},
      {"the first edited byte", {8}, 8},
      {"the last one", {27}, 27},
      {"several", {27, 12, 5, 20}, 12},
  };
  ParameterBlock sent{};
  for (int a = 0; a < kParameterCount; ++a) sent[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(3 * a);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParameterBlock held = sent;
    for (int a : c.changed) ++held[static_cast<std::size_t>(a)];
    EXPECT_EQ(firstEditedDifference(sent, held), c.first);
  }
}

}  // namespace
}  // namespace navk
