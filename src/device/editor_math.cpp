#include "device/editor_math.h"

#include <algorithm>
#include <cstdio>

#include "platform/i18n.h"

namespace navk {

namespace {
constexpr int kTimeUnitMs = 5;
}

int heldValue(const ParameterInfo& parameter, std::uint8_t byte) {
  return std::clamp(static_cast<int>(byte), parameter.min, parameter.max);
}

std::string minTimeText(int position) {
  if (position == 0) return tr("Aus");
  return std::to_string(position * kTimeUnitMs) + "ms";
}

std::string dynTimeText(int position) { return std::to_string(position * kTimeUnitMs) + "ms"; }

int decodeSlope(int position) {
  unsigned code = static_cast<unsigned>(position) & 0xFF;
  unsigned weight = 255;
  std::uint16_t sum = 0;
  for (int i = 0; i < 8; ++i) {
    if (code & 0x80) sum = static_cast<std::uint16_t>(sum + weight);
    code = (code << 1) & 0xFF;
    weight >>= 1;
  }
  return sum;
}

StaticLevels staticLevels(int offsetMin, int slopeMinShown, int offsetMax, int slopeMaxShown) {
  const int endMax = slopeMaxShown + offsetMax;
  const int endMin = slopeMinShown + offsetMin;
  StaticLevels l;
  l.max = "= Off:" + std::to_string(offsetMax) + "..." + std::to_string(endMax);
  l.min = "= On :" + std::to_string(offsetMin) + "..." + std::to_string(endMin);
  l.diff = "=Diff:" + std::to_string(offsetMin - offsetMax) + "..." + std::to_string(endMin - endMax);
  l.overlap = !(endMin > endMax);
  return l;
}

std::string dynamicLevelText(int offsetDyn, int slopeDynShown) {
  return "=Delta:" + std::to_string(offsetDyn) + "..." + std::to_string(slopeDynShown + offsetDyn);
}

float tempFactor(int position) {
  const unsigned bits = static_cast<unsigned>(position) & 0xFF;
  float factor = 0.0f;
  float weight = 1.0f;
  for (int bit = 7; bit >= 0; --bit) {
    if (bits & (1u << bit)) factor += weight;
    weight /= 2.0f;
  }
  return factor;
}

std::string tempFactorText(int position, char decimalSeparator) {
  if (position == 0) return "0 = default";
  char number[64];
  std::snprintf(number, sizeof number, "%.15g", static_cast<double>(tempFactor(position)));
  std::string text = number;
  for (char& c : text) {
    if (c == '.') c = decimalSeparator;
  }
  return std::to_string(position) + " = " + text;
}

}  // namespace navk
