// The measurement model behind the read-all reply.

#include "sim/live_values.h"

#include <gtest/gtest.h>

#include <set>

#include "sim/device_state.h"

namespace navk::sim {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Takes the first kParameterCount bytes of the factory memory built for firmware 23 and hardware
// ID 42.
std::array<std::uint8_t, kParameterCount> factoryParameters() {
  const DeviceState s = factoryState(23, 42, 0);
  std::array<std::uint8_t, kParameterCount> p{};
  std::copy_n(s.memory.begin(), kParameterCount, p.begin());
  return p;
}

// A minute of polling once a second, as the window does.
std::vector<LiveValues> pollMinute(const LiveModel& model, std::span<const std::uint8_t> p, const Calibration& c) {
  // Samples at 1 to 60 seconds, so 60 values and none at time 0.
  std::vector<LiveValues> out;
  for (int i = 1; i <= 60; ++i) out.push_back(model.sample(p, c, seconds(i)));
  return out;
}

bool outputOn(const LiveValues& v) { return v.state & state_bit::kOutputOn; }
// The no-signal flag rides in channel 2's time byte.
bool noSignal(const LiveValues& v) { return v.channelTimes[2] & kNoSignalBit; }

// Each set bit k adds 2^(k+1) - 1: code 3 is 1 + 3 = 4, 0x7F is 254 - 7 = 247, and 255 is 510 - 8
// = 502.
TEST(SlopeCode, BitKWeighsTwoToKPlusOneMinusOne) {
  EXPECT_EQ(decodeSlope(1), 1);
  EXPECT_EQ(decodeSlope(3), 4);
  EXPECT_EQ(decodeSlope(0x7F), 247);
  EXPECT_EQ(decodeSlope(255), 502);
}

TEST(LiveModel, SameSeedAndTimeGiveTheSameValues) {
  const auto p = factoryParameters();
  const LiveModel a(7), b(7), other(8);
  // One calibration serves both models, so only seed and time can make their samples differ.
  const Calibration c = a.calibrate(milliseconds(100));
  for (int t : {100, 1234, 59999}) {
    const auto va = a.sample(p, c, milliseconds(t));
    const auto vb = b.sample(p, c, milliseconds(t));
    EXPECT_EQ(va.summe, vb.summe);
    EXPECT_EQ(va.summeTk, vb.summeTk);
    EXPECT_EQ(va.state, vb.state);
    EXPECT_EQ(va.max, vb.max);
    EXPECT_EQ(va.p0, vb.p0);
  }
  // Another seed is another scene.
  int differing = 0;
  // Counts the seconds in which seeds 7 and 8 give a different sum; more than 10 out of 20 must
  // differ.
  for (int t = 1; t <= 20; ++t) differing += a.sample(p, c, seconds(t)).summe != other.sample(p, c, seconds(t)).summe;
  EXPECT_GT(differing, 10);
}

TEST(LiveModel, ChartsMoveAndTheTargetComesAndGoes) {
  const auto p = factoryParameters();
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const LiveModel model(seed);
    const auto values = pollMinute(model, p, model.calibrate(milliseconds(100)));
    std::set<std::uint16_t> sums;
    int present = 0, on = 0;
    for (const LiveValues& v : values) {
      sums.insert(v.summeTk);
      present += !noSignal(v);
      on += outputOn(v);
      EXPECT_LE(v.summe, 2400);
      EXPECT_LE(v.summeTk, 2400);
      EXPECT_LE(v.p0, 1023);
      EXPECT_LE(v.adcIn, 1023);
      for (auto m : v.max) EXPECT_LT(m, 800);
    }
    // More than 30 distinct sums out of 60 polls.
    EXPECT_GT(sums.size(), 30u);  // hardly a repeated value from poll to poll
    // The target and the switched output must each show in 6 to 54 of the 60 polls, so neither is
    // stuck.
    EXPECT_GT(present, 5);
    EXPECT_LT(present, 55);
    EXPECT_GT(on, 5);
    EXPECT_LT(on, 55);
  }
}

TEST(LiveModel, OutputSwitchesWithHysteresisBetweenTheLevels) {
  const auto p = factoryParameters();
  const LiveModel model(2);
  const Calibration c = model.calibrate(milliseconds(100));
  int onBetween = 0, offBetween = 0;
  // Samples every 250 ms over two minutes, 480 samples in all.
  for (int ms = 0; ms < 120000; ms += 250) {
    const auto v = model.sample(p, c, milliseconds(ms));
    // At least levelMin + 1 means on, at most levelMax - 1 means off; samples within 1 of either
    // level are skipped, and the rest fall strictly between them and are counted by their state.
    if (v.summeTk >= v.levelMin + 1) {
      EXPECT_TRUE(outputOn(v)) << ms;
    } else if (v.summeTk + 1 <= v.levelMax) {
      EXPECT_FALSE(outputOn(v)) << ms;
    } else if (v.summeTk > v.levelMax + 1 && v.summeTk + 1 < v.levelMin) {
      ++(outputOn(v) ? onBetween : offBetween);
    }
  }
  // Between the levels the output keeps the state it came with: on when
  // the sum falls from above, off when it rises from below.
  EXPECT_GT(onBetween, 0);
  EXPECT_GT(offBetween, 0);
}

TEST(LiveModel, OutputLogicAndType) {
  auto no = factoryParameters();
  auto nc = no;
  // The normally-closed bit must invert the output in each of the 60 seconds.
  nc[param::kConfig] |= config_bit::kNormallyClosed;
  auto off = no;
  // Masking with 0x3F clears the two top bits of the config byte.
  off[param::kConfig] &= 0x3F;  // output type "off"
  const LiveModel model(5);
  const Calibration c = model.calibrate(milliseconds(100));
  for (int s = 1; s <= 60; ++s) {
    const auto t = seconds(s);
    EXPECT_NE(outputOn(model.sample(no, c, t)), outputOn(model.sample(nc, c, t))) << s;
    EXPECT_FALSE(outputOn(model.sample(off, c, t))) << s;
  }
}

TEST(LiveModel, DynamicEvaluationReportsDeltaLevelAndSwing) {
  auto p = factoryParameters();
  p[param::kConfig] |= config_bit::kDynamic;
  const LiveModel model(6);
  const Calibration c = model.calibrate(milliseconds(100));
  int on = 0;
  for (int s = 1; s <= 60; ++s) {
    const auto v = model.sample(p, c, seconds(s));
    // In dynamic mode levelMin follows the dynamic offset plus the decoded dynamic slope scaled by
    // p0 / 1023.
    EXPECT_NEAR(v.levelMin, p[param::kOffsetDyn] + decodeSlope(p[param::kSlopeDyn]) * v.p0 / 1023.0, 1);
    if (v.levelMax >= v.levelMin + 1) {
      EXPECT_TRUE(outputOn(v)) << s;  // a swing beyond the level switches
    }
    on += outputOn(v);
  }
  // The output must switch on in some seconds but not in all of them.
  EXPECT_GT(on, 0);
  EXPECT_LT(on, 60);
}

TEST(LiveModel, TemperatureCompensationFollowsTheFactor) {
  auto off = factoryParameters();
  auto tk = [&](std::uint8_t factor) {
    auto p = off;
    p[param::kConfig] |= config_bit::kTempCompensation;
    p[param::kTempFactor] = factor;
    return p;
  };
  const LiveModel model(9);
  // Calibrated at time 0; samples run from 100 to 200 s every 5 s, 21 in all.
  const Calibration c = model.calibrate(milliseconds(0));
  // Minutes later the temperature has moved away from the calibration.
  int compared = 0;
  for (int s = 100; s <= 200; s += 5) {
    const auto t = seconds(s);
    const auto plain = model.sample(off, c, t);
    EXPECT_EQ(plain.summeTk, plain.summe);
    EXPECT_EQ(model.sample(tk(0), c, t).summeTk, model.sample(tk(128), c, t).summeTk);  // 0 = default 1.0
    // Samples with under 5 of temperature difference or a sum under 50 are skipped, so only ones
    // with a clear drift are compared.
    if (std::abs(plain.adcTemp - plain.refTemp) < 5 || plain.summe < 50) continue;
    // Compensation removes drift: twice the factor, twice the correction.
    const int once = model.sample(tk(64), c, t).summeTk - plain.summe;
    const int twice = model.sample(tk(128), c, t).summeTk - plain.summe;
    // Doubling the factor from 64 to 128 must double the correction, give or take 2.
    EXPECT_NEAR(twice, 2 * once, 2) << s;
    EXPECT_LT(once * (plain.adcTemp - plain.refTemp), 0) << s;  // against the drift
    ++compared;
  }
  // At least 6 of the 21 samples must have been compared.
  EXPECT_GT(compared, 5);
}

TEST(LiveModel, CalibrationMeasuresPotsUnlessTheyAreGiven) {
  const LiveModel model(11);
  const Calibration measured = model.calibrate(seconds(1));
  for (auto pot : measured.pots) {
    // Measured pots lie between 41 and 254.
    EXPECT_GT(pot, 40);
    EXPECT_LT(pot, 255);
  }
  const std::array<std::uint8_t, 3> stored{10, 20, 30};
  // Passing stored pots makes calibrate return them unchanged instead of measuring.
  EXPECT_EQ(model.calibrate(seconds(1), &stored).pots, stored);
  EXPECT_LT(measured.refMin, measured.refMax);
}

}  // namespace
}  // namespace navk::sim
