#pragma once

#include <cstdint>
#include <vector>

#include "sim/line_device.h"

namespace navk::test {

// A device that answers with fixed bytes once it has received a given number
// of bytes, and records what it saw. Enough to exercise the line and the
// frame layer without the full device model.
class ScriptedDevice : public sim::LineDevice {
 public:
  std::vector<std::uint8_t> answer;
  std::size_t answerAfter = 3;
  std::vector<std::uint8_t> received;
  std::vector<std::uint8_t> pinHistory;

  void onPins(std::uint8_t levels, Clock::TimePoint, sim::LineOutput&) override { pinHistory.push_back(levels); }
  void onByte(std::uint8_t byte, Clock::TimePoint at, sim::LineOutput& out) override {
    received.push_back(byte);
    if (received.size() == answerAfter) out.send(answer, at);
  }
};

}  // namespace navk::test
