#include "sim/live_values.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace navk::sim {

namespace {

// Scale of the values, as the device reports them.
constexpr double kSumFull = 2400;       // Summe, SummeTK, levels
constexpr double kChannelCeiling = 780;  // one channel's share of the sum
constexpr double kMaxLimit = 799;        // Max0..Max2 stay below 800
constexpr double kAdcFull = 1023;        // 10-bit converters: P0, ADC_IN, DAC

// The target: every scene lasts a few seconds; in some a target is present
// with a strength spread over the three channels. A new scene fades in.
// A present target also moves a little, which dynamic evaluation picks up.
// The scene length is no whole number of seconds, so that a poll once a
// second meets every part of a scene.
constexpr double kSceneSeconds = 3.7;
constexpr double kFadeSeconds = 0.8;
constexpr double kWobbleShare = 0.12;
constexpr double kWobbleSeconds = 1.3;
constexpr double kPresenceShare = 0.55;
constexpr double kStrengthMin = 250;
constexpr double kStrengthRange = 1250;
constexpr double kSignalPresent = 30;  // below this much target there is no signal

// The empty channels: a raw floor per channel that wanders slowly; the
// calibration picks the pot value that brings it to the nominal floor.
constexpr double kFloorMin = 15;
constexpr double kFloorRange = 15;
constexpr double kFloorWander = 0.04;
constexpr double kFloorPeriodSeconds = 900;
constexpr double kNominalFloor = 20;
constexpr double kPotUnity = 128;  // pot value of gain 1
constexpr double kRefBand = 12;    // half width of the empty-signal band

// Temperature sensor reading and how much the sum drifts per count.
constexpr double kTempMid = 500;
constexpr double kTempSwing = 20;
constexpr double kTempPeriodSeconds = 600;
constexpr double kDriftPerCount = 1.5;

// Measurement noise, fixed per 50 ms; averaging over more cycles calms it.
constexpr double kNoiseStepSeconds = 0.05;
constexpr double kChannelNoise = 6;
constexpr double kPeakExcessMin = 0.04;
constexpr double kPeakExcessRange = 0.08;
constexpr double kPeakOffset = 3;
constexpr double kAdcNoise = 2;

// Adjustment potentiometer P0: set once by the operator.
constexpr double kKnobMin = 150;
constexpr double kKnobRange = 700;

constexpr int kMaxCycleExponent = 6;
constexpr double kCycleSeconds = 0.010;    // one measuring cycle
constexpr double kTimeUnitSeconds = 0.005;  // unit of the on-time bytes
constexpr double kDefaultTempFactor = 1.0;  // TK byte 0
constexpr double kTempFactorUnit = 128;

// The output's history is followed this far back, on a fixed time grid.
constexpr double kHistorySeconds = 30;
constexpr double kHistoryStepSeconds = 0.05;
constexpr double kSwingStepSeconds = 0.01;

enum Stream : std::uint64_t {
  kPresence = 1,
  kStrength,
  kWeight,  // +channel
  kFloor = kWeight + 3,
  kPhase,   // +channel, and +3 for the temperature
  kNoise = kPhase + 4,  // +channel
  kPeak = kNoise + 3,   // +channel
  kTempNoise = kPeak + 3,
  kKnob,
  kKnobNoise,
  kAdcInNoise,
  kCalibrationNoise,
  kWobblePhase = kCalibrationNoise + 3,  // +channel
};

std::uint64_t splitmix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

double seconds(Clock::TimePoint t) { return std::chrono::duration<double>(t).count(); }

std::uint16_t to16(double v, double full) {
  return static_cast<std::uint16_t>(std::lround(std::clamp(v, 0.0, full)));
}

std::int64_t stepIndex(double t, double step) { return static_cast<std::int64_t>(std::floor(t / step)); }

}  // namespace

int decodeSlope(std::uint8_t code) {
  int sum = 0;
  for (int k = 0; k < 8; ++k) {
    if (code & (1u << k)) sum += (2 << k) - 1;
  }
  return sum;
}

double LiveModel::unit(std::uint64_t stream, std::int64_t index) const {
  const std::uint64_t h = splitmix(splitmix(seed_ ^ (stream * 0xD1B54A32D192ED03ull)) + static_cast<std::uint64_t>(index));
  return static_cast<double>(h >> 11) * 0x1.0p-53;
}

std::array<double, 3> LiveModel::targetAt(double t) const {
  const auto scene = [this](std::int64_t s) {
    std::array<double, 3> amp{};
    if (unit(kPresence, s) >= kPresenceShare) return amp;
    const double strength = kStrengthMin + kStrengthRange * unit(kStrength, s);
    std::array<double, 3> w{};
    double total = 0;
    for (int k = 0; k < 3; ++k) total += w[k] = 0.25 + unit(kWeight + k, s);
    for (int k = 0; k < 3; ++k) amp[k] = strength * w[k] / total;
    return amp;
  };
  const std::int64_t s = stepIndex(t, kSceneSeconds);
  const double fade = std::clamp((t - static_cast<double>(s) * kSceneSeconds) / kFadeSeconds, 0.0, 1.0);
  const auto before = scene(s - 1);
  const auto now = scene(s);
  std::array<double, 3> amp{};
  for (int k = 0; k < 3; ++k) {
    const double wobble = std::sin(2 * std::numbers::pi * (t / kWobbleSeconds + unit(kWobblePhase + k, 0)));
    amp[k] = (before[k] + (now[k] - before[k]) * fade) * (1 + kWobbleShare * wobble);
  }
  return amp;
}

double LiveModel::floorAt(int channel, double t) const {
  const double base = kFloorMin + kFloorRange * unit(kFloor, channel);
  const double phase = 2 * std::numbers::pi * unit(kPhase + channel, 0);
  return base * (1 + kFloorWander * std::sin(2 * std::numbers::pi * t / kFloorPeriodSeconds + phase));
}

double LiveModel::temperatureAt(double t) const {
  const double phase = 2 * std::numbers::pi * unit(kPhase + 3, 0);
  const double noise = 2 * unit(kTempNoise, stepIndex(t, kNoiseStepSeconds)) - 1;
  return kTempMid + kTempSwing * std::sin(2 * std::numbers::pi * t / kTempPeriodSeconds + phase) + noise;
}

double LiveModel::knobP0(double t) const {
  const double noise = 2 * unit(kKnobNoise, stepIndex(t, kNoiseStepSeconds)) - 1;
  return kKnobMin + kKnobRange * unit(kKnob, 0) + noise;
}

Calibration LiveModel::calibrate(Clock::TimePoint at, const std::array<std::uint8_t, 3>* fixedPots) const {
  const double t = seconds(at);
  Calibration c;
  double emptySum = 0;
  for (int k = 0; k < 3; ++k) {
    if (fixedPots) {
      c.pots[k] = (*fixedPots)[k];
    } else {
      const double noise = 2 * unit(kCalibrationNoise + k, stepIndex(t, kNoiseStepSeconds)) - 1;
      c.pots[k] = static_cast<std::uint8_t>(
          std::clamp<long>(std::lround(kPotUnity * kNominalFloor / floorAt(k, t) + noise), 1, 255));
    }
    emptySum += floorAt(k, t) * c.pots[k] / kPotUnity;
  }
  c.refTemp = to16(temperatureAt(t), kAdcFull);
  c.refMin = to16(emptySum - kRefBand, kSumFull);
  c.refMax = to16(emptySum + kRefBand, kSumFull);
  return c;
}

LiveModel::Signal LiveModel::signalAt(std::span<const std::uint8_t> parameters, const Calibration& calibration,
                                      double t) const {
  const int cycles = 1 << std::min<int>(parameters[param::kCycle], kMaxCycleExponent);
  const double noiseScale = kChannelNoise / std::sqrt(static_cast<double>(cycles));
  const std::int64_t noiseIndex = stepIndex(t, kNoiseStepSeconds);
  const auto target = targetAt(t);

  Signal s;
  double sum = 0;
  for (int k = 0; k < 3; ++k) {
    const double gain = calibration.pots[k] / kPotUnity;
    const double noise = noiseScale * (2 * unit(kNoise + k, noiseIndex) - 1);
    s.channel[k] = std::clamp((floorAt(k, t) + target[k]) * gain + noise, 0.0, kChannelCeiling);
    s.targetAmplitude += target[k];
    sum += s.channel[k];
  }
  s.adcTemp = temperatureAt(t);
  const double drift = (s.adcTemp - calibration.refTemp) * kDriftPerCount;
  s.summe = std::clamp(sum + drift, 0.0, kSumFull);
  s.summeTk = s.summe;
  if (parameters[param::kConfig] & config_bit::kTempCompensation) {
    const std::uint8_t tk = parameters[param::kTempFactor];
    const double factor = tk == 0 ? kDefaultTempFactor : tk / kTempFactorUnit;
    s.summeTk = std::clamp(s.summe - drift * factor, 0.0, kSumFull);
  }
  return s;
}

bool LiveModel::outputOccupied(std::span<const std::uint8_t> parameters, const Calibration& calibration,
                               double t, double levelOn, double levelOff) const {
  // Followed forward over a fixed grid from a quiet start in the past, so the
  // hysteresis and the minimum on-time come out the same for every caller.
  const double minOn = parameters[param::kMinOnTime] * kTimeUnitSeconds;
  const std::int64_t last = stepIndex(t, kHistoryStepSeconds);
  const std::int64_t first = last - static_cast<std::int64_t>((kHistorySeconds + minOn) / kHistoryStepSeconds);
  bool occupied = false;
  double switchedOnAt = -1e300;
  const auto step = [&](double when) {
    const double sum = signalAt(parameters, calibration, when).summeTk;
    if (!occupied && sum >= levelOn) {
      occupied = true;
      switchedOnAt = when;
    } else if (occupied && sum <= levelOff) {
      occupied = false;
    }
  };
  for (std::int64_t i = first; i <= last; ++i) step(static_cast<double>(i) * kHistoryStepSeconds);
  step(t);
  return occupied || t - switchedOnAt < minOn;
}

double LiveModel::dynamicSwing(std::span<const std::uint8_t> parameters, const Calibration& calibration,
                               double t) const {
  const int cycles = 1 << std::min<int>(parameters[param::kCycle], kMaxCycleExponent);
  const double window = cycles * kCycleSeconds;
  return std::abs(signalAt(parameters, calibration, t).summeTk -
                  signalAt(parameters, calibration, t - window).summeTk);
}

LiveValues LiveModel::sample(std::span<const std::uint8_t> parameters, const Calibration& calibration,
                             Clock::TimePoint at) const {
  const double t = seconds(at);
  const Signal s = signalAt(parameters, calibration, t);
  const std::uint8_t config = parameters[param::kConfig];
  const bool dynamic = config & config_bit::kDynamic;

  LiveValues v;
  v.p0 = to16(knobP0(t), kAdcFull);
  const double knob = v.p0 / kAdcFull;
  const double levelOn = parameters[param::kOffsetMin] + decodeSlope(parameters[param::kSlopeMin]) * knob;
  const double levelOff = parameters[param::kOffsetMax] + decodeSlope(parameters[param::kSlopeMax]) * knob;
  const double delta = parameters[param::kOffsetDyn] + decodeSlope(parameters[param::kSlopeDyn]) * knob;

  bool detected = false;
  if (dynamic) {
    const double swing = dynamicSwing(parameters, calibration, t);
    v.levelMin = to16(delta, kSumFull);
    v.levelMax = to16(swing, kSumFull);
    // The output holds for the dynamic output time after a swing.
    const double hold = parameters[param::kDynTime] * kTimeUnitSeconds;
    detected = swing >= delta;
    for (std::int64_t i = stepIndex(t, kSwingStepSeconds); !detected; --i) {
      const double when = static_cast<double>(i) * kSwingStepSeconds;
      if (when < t - hold) break;
      detected = dynamicSwing(parameters, calibration, when) >= delta;
    }
  } else {
    v.levelMin = to16(levelOn, kSumFull);
    v.levelMax = to16(levelOff, kSumFull);
    detected = outputOccupied(parameters, calibration, t, levelOn, levelOff);
  }
  const bool outputEnabled = (config >> config_bit::kOutputTypeShift) != 0;
  const bool normallyClosed = config & config_bit::kNormallyClosed;
  if (outputEnabled && detected != normallyClosed) v.state |= state_bit::kOutputOn;

  const double markLevel = std::max(1.0, (dynamic ? delta : levelOn) / 3);
  const bool noSignal = s.targetAmplitude < kSignalPresent;
  const std::int64_t noiseIndex = stepIndex(t, kNoiseStepSeconds);
  for (int k = 0; k < 3; ++k) {
    if (s.channel[k] >= markLevel) v.state |= static_cast<std::uint8_t>(state_bit::kChannelMark0 << k);
    const double peak = s.channel[k] * (1 + kPeakExcessMin + kPeakExcessRange * unit(kPeak + k, noiseIndex));
    v.max[k] = to16(peak + kPeakOffset, kMaxLimit);
    // The channel's time sits inside its base-time window, further up the
    // more the channel measures.
    const std::uint8_t a = parameters[param::kChannelTimes + 2 * k];
    const std::uint8_t b = parameters[param::kChannelTimes + 2 * k + 1];
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    v.channelTimes[k] = static_cast<std::uint8_t>(std::lround(lo + (hi - lo) * s.channel[k] / kChannelCeiling));
    v.pots[k] = calibration.pots[k];
  }
  v.channelTimes[2] = static_cast<std::uint8_t>((v.channelTimes[2] & ~kNoSignalBit) | (noSignal ? kNoSignalBit : 0));

  v.summe = to16(s.summe, kSumFull);
  v.summeTk = to16(s.summeTk, kSumFull);
  v.adcTemp = to16(s.adcTemp, kAdcFull);
  v.adcIn = to16(s.summe * kAdcFull / kSumFull + kAdcNoise * (2 * unit(kAdcInNoise, noiseIndex) - 1), kAdcFull);
  v.dac = to16(s.summeTk * kAdcFull / kSumFull, kAdcFull);
  // The analogue output runs through a square-root characteristic.
  v.dacLin = to16(kAdcFull * std::sqrt(s.summeTk / kSumFull), kAdcFull);
  v.refMin = calibration.refMin;
  v.refMax = calibration.refMax;
  v.refTemp = calibration.refTemp;
  return v;
}

}  // namespace navk::sim
