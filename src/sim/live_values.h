#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/clock.h"

namespace navk::sim {

// Addresses of the parameter bytes the measurement depends on.
namespace param {
constexpr std::size_t kCycle = 8;
constexpr std::size_t kConfig = 9;
constexpr std::size_t kMinOnTime = 10;
constexpr std::size_t kDynTime = 11;
constexpr std::size_t kOffsetMin = 12;
constexpr std::size_t kOffsetMax = 13;
constexpr std::size_t kChannelTimes = 14;  // min, max for CH0, CH1, CH2
constexpr std::size_t kPots = 20;
constexpr std::size_t kOffsetDyn = 23;
constexpr std::size_t kSlopeMin = 24;
constexpr std::size_t kSlopeMax = 25;
constexpr std::size_t kSlopeDyn = 26;
constexpr std::size_t kTempFactor = 27;
}  // namespace param

namespace config_bit {
constexpr std::uint8_t kNormallyClosed = 0x01;
constexpr std::uint8_t kDynamic = 0x02;
constexpr std::uint8_t kInternalReference = 0x04;
constexpr std::uint8_t kTempCompensation = 0x08;
constexpr int kOutputTypeShift = 6;  // 0 off, 1 PNP, 2 NPN, 3 push-pull
}  // namespace config_bit

// Bits of the state byte of the read-all reply.
namespace state_bit {
constexpr std::uint8_t kOutputOn = 0x01;
constexpr std::uint8_t kChannelMark0 = 0x02;  // CH1 and CH2 follow in bits 2 and 3
}  // namespace state_bit
// Bit of the CH2 time byte that says that no signal is present.
constexpr std::uint8_t kNoSignalBit = 0x10;

// Slope code to slope: bit k weighs 2^(k+1) - 1 (code 3 is 4, code 255 is 502).
int decodeSlope(std::uint8_t code);

// What a calibration fixed: the potentiometer values in use, the temperature
// and the band of the empty signal at that moment.
struct Calibration {
  std::array<std::uint8_t, 3> pots{128, 128, 128};
  std::uint16_t refTemp = 0;
  std::uint16_t refMin = 0;
  std::uint16_t refMax = 0;
};

// The measurement part of the read-all reply.
struct LiveValues {
  std::uint16_t p0 = 0;
  std::uint16_t adcIn = 0;
  std::uint16_t adcTemp = 0;
  std::array<std::uint16_t, 3> max{};
  std::uint16_t summe = 0;
  std::uint16_t dac = 0;
  std::uint16_t dacLin = 0;
  std::array<std::uint8_t, 3> pots{};
  std::array<std::uint8_t, 3> channelTimes{};  // CH2's carries the no-signal bit
  std::uint8_t state = 0;
  std::uint16_t refMin = 0;
  std::uint16_t refMax = 0;
  std::uint16_t levelMin = 0;  // DeltaLevel in dynamic evaluation
  std::uint16_t levelMax = 0;  // MessSwitch in dynamic evaluation
  std::uint16_t refTemp = 0;
  std::uint16_t summeTk = 0;
};

// The sensor in front of the device: three channels, a target that comes
// and goes, a slowly changing temperature. Every value is a pure function of
// the seed, the device's parameters, its calibration and the time, so the
// same question at the same moment gets the same answer; yet the values move
// from one second to the next, enough for the charts to live.
class LiveModel {
 public:
  explicit LiveModel(std::uint64_t seed) : seed_(seed) {}

  // Measures the potentiometer values that put each channel's empty signal
  // at the nominal floor, and the reference band and temperature, at `t`.
  // With `fixedPots` (internal reference) the pots are taken as given.
  Calibration calibrate(Clock::TimePoint t, const std::array<std::uint8_t, 3>* fixedPots = nullptr) const;

  LiveValues sample(std::span<const std::uint8_t> parameters, const Calibration& calibration,
                    Clock::TimePoint t) const;

 private:
  struct Signal {
    std::array<double, 3> channel{};  // after gain, what each channel measures
    double targetAmplitude = 0;       // how much of it is the target
    double summe = 0;
    double summeTk = 0;
    double adcTemp = 0;
  };
  Signal signalAt(std::span<const std::uint8_t> parameters, const Calibration& calibration, double t) const;
  std::array<double, 3> targetAt(double t) const;
  double floorAt(int channel, double t) const;
  double temperatureAt(double t) const;
  double knobP0(double t) const;
  // Uniform in [0, 1), fixed for (seed, stream, index).
  double unit(std::uint64_t stream, std::int64_t index) const;

  bool outputOccupied(std::span<const std::uint8_t> parameters, const Calibration& calibration, double t,
                      double levelOn, double levelOff) const;
  double dynamicSwing(std::span<const std::uint8_t> parameters, const Calibration& calibration, double t) const;

  std::uint64_t seed_;
};

}  // namespace navk::sim
