#pragma once

#include <cstdint>
#include <string>

#include "device/parameter_block.h"

namespace navk {

// The derived displays of the parameter editors, as plain functions the
// window calls.

// The value a parameter's editor holds for a byte: an editor cannot go past
// the ends of its parameter's range, so a byte outside it is held as the
// nearer end. Steps are not enforced: an even slope code is held as it is.
// What the editor holds is what a later send or save writes.
int heldValue(const ParameterInfo& parameter, std::uint8_t byte);

// Minimum on-time: p * 5 ms, or "Aus" (translated) for 0.
std::string minTimeText(int position);
// Dynamic output time: p * 5 ms.
std::string dynTimeText(int position);

// The slope a code stands for: bit k weighs 2^(k+1) - 1 (1 shows 1, 3 shows
// 4, 255 shows 502). Only the low 8 bits of the position count.
int decodeSlope(int position);

// Switching levels over the adjustment potentiometer's range, static
// evaluation. The slopes enter as the decoded values shown in their fields.
struct StaticLevels {
  std::string max;   // "= Off:" offMax "..." endMax
  std::string min;   // "= On :" offMin "..." endMin
  std::string diff;  // "=Diff:" (offMin - offMax) "..." (endMin - endMax)
  bool overlap;      // endMin not greater than endMax
};
StaticLevels staticLevels(int offsetMin, int slopeMinShown, int offsetMax, int slopeMaxShown);

// "=Delta:" off "..." (off + slope).
std::string dynamicLevelText(int offsetDyn, int slopeDynShown);

// Offset-Min must stay above Offset-Max.
inline bool offsetsImplausible(int offsetMin, int offsetMax) { return offsetMin <= offsetMax; }

// Temperature-compensation factor: position / 128, summed bit by bit in
// single precision (exact).
float tempFactor(int position);
// "0 = default", or "<position> = <factor>" with the factor in its shortest
// general form and the given decimal separator ("96 = 0.75").
std::string tempFactorText(int position, char decimalSeparator);

}  // namespace navk
