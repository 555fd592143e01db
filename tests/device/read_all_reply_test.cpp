#include "device/read_all_reply.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

#include "link/frame.h"
#include "support/read_all_fixture.h"

namespace navk {
namespace {

std::array<std::uint8_t, 70> reply() {
  std::array<std::uint8_t, 70> r{};
  for (int i = 0; i < 28; ++i) r[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  auto put = [&](int offset, unsigned v) {
    r[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(v >> 8);
    r[static_cast<std::size_t>(offset) + 1] = static_cast<std::uint8_t>(v);
  };
  put(28, 512);   // P0
  put(30, 301);   // ADC_IN
  put(32, 302);   // ADCTemp
  put(34, 700);   // Max0
  put(36, 701);
  put(38, 702);
  put(40, 1500);  // Summe
  put(42, 900);   // DAC
  put(44, 901);   // DACLin
  r[46] = 46;
  r[47] = 47;
  r[48] = 48;
  r[49] = 49;
  r[50] = 50;
  r[51] = 0x13;   // CH2 time with the no-signal bit
  r[52] = 0x05;   // output on, CH1 marked
  put(53, 1100);  // RefMin
  put(55, 1200);  // RefMax
  put(57, 0xFFFF);  // LevelMin: no value
  put(59, 1400);  // LevelMax
  put(61, 250);   // RefTemp
  put(63, 1490);  // SummeTK
  r[65] = 23;
  put(66, 50000);
  r[68] = 14;
  r[69] = sum8(std::span<const std::uint8_t>(r.data(), 69));
  return r;
}

TEST(ReadAllReply, FieldsAreTakenFromTheirOffsets) {
  auto r = reply();
  ASSERT_TRUE(replyChecksumOk(r));
  const ReadAllReply d = decodeReadAll(r);
  EXPECT_EQ(d.block[27], 27);
  EXPECT_EQ(d.live.p0, 512u);
  EXPECT_EQ(d.live.summe, 1500u);
  EXPECT_EQ(d.live.summeTk, 1490u);
  EXPECT_EQ(d.live.levelMin, 0xFFFFu);
  EXPECT_TRUE(d.live.outputOn());
  EXPECT_FALSE(d.live.channelMarked(0));
  EXPECT_TRUE(d.live.channelMarked(1));
  EXPECT_TRUE(d.live.noSignal());
  EXPECT_EQ(d.identity.hardwareId, 50000u);
  EXPECT_EQ(hardwareIdText(d.identity.hardwareId), "50000");
  EXPECT_EQ(firmwareVersionText(d.identity.firmwareVersion), "V2.3");
  EXPECT_EQ(requiredVersionText(d.identity.requiredVersion), "V1.4x");
  EXPECT_EQ(firmwareVersionText(5), "V0.5");
  EXPECT_EQ(firmwareVersionText(123), "V12.3");
}

TEST(ReadAllReply, InfoTextsFollowTheEvaluationOfTheReply) {
  auto r = reply();
  r[9] = 0x00;  // static
  InfoTexts t = infoTexts(decodeReadAll(r).live);
  EXPECT_EQ(t.info0, "P0      :512(50/50%)");
  EXPECT_EQ(t.dac, "DAC:900/DACLin:901");
  EXPECT_EQ(t.info10, "RefMin  :1100");
  EXPECT_EQ(t.info12, "LevelMin:65535");
  EXPECT_EQ(t.info13, "LevelMax:1400");
  EXPECT_EQ(t.ch2, "CH2:t=19 Poti=48");
  EXPECT_EQ(t.output, "Q:Ein");
  EXPECT_EQ(t.signal, "Kein Signal");

  r[9] = 0x02;  // dynamic
  t = infoTexts(decodeReadAll(r).live);
  EXPECT_EQ(t.info10, "");
  EXPECT_EQ(t.info12, "DeltaLevel:-65535");
  EXPECT_EQ(t.info13, "MessSwitch:1400");
}

TEST(ReadAllReply, AHandWrittenReplyGivesEveryFieldItsOwnLabelText) {
  ASSERT_TRUE(replyChecksumOk(test::kHandWrittenReadAll));
  const ReadAllReply d = decodeReadAll(test::kHandWrittenReadAll);
  const InfoTexts t = infoTexts(d.live);
  const std::map<std::string, std::string> shown = {
      {"lblInfo0", t.info0},   {"lblInfo1", t.info1},   {"lblDAC", t.dac},       {"lblInfo5", t.info5},
      {"lblInfo6", t.info6},   {"lblInfo7", t.info7},   {"lblInfo8", t.info8},   {"lblInfo4", t.info4},
      {"lblInfo16", t.info16}, {"lblInfo15", t.info15}, {"lblInfo11", t.info11}, {"lblInfo10", t.info10},
      {"lblInfo13", t.info13}, {"lblInfo12", t.info12}, {"lblCH0", t.ch0},       {"lblCH1", t.ch1},
      {"lblCH2", t.ch2},       {"lblInfo9_0", t.output}, {"lblSignal", t.signal},
      {"lblVersion", firmwareVersionText(d.identity.firmwareVersion)},
      {"lblWVer", requiredVersionText(d.identity.requiredVersion)},
      {"lblHWID", hardwareIdText(d.identity.hardwareId)},
  };
  for (const test::HandWrittenLabel& l : test::kHandWrittenLabels) {
    ASSERT_TRUE(shown.count(l.label)) << l.label;
    EXPECT_EQ(shown.at(l.label), l.text) << l.label;
  }
  EXPECT_EQ(d.live.summeTk, 1081u) << "the sum chart's bar";
  EXPECT_EQ(d.live.levelMin, 1302u);
  EXPECT_EQ(d.live.levelMax, 1191u);
  EXPECT_EQ((std::array<unsigned, 3>{d.live.max0, d.live.max1, d.live.max2}), (std::array<unsigned, 3>{625, 642, 659}));
  EXPECT_TRUE(d.live.outputOn());
  EXPECT_TRUE(d.live.channelMarked(1));
  EXPECT_FALSE(d.live.channelMarked(0));
  EXPECT_FALSE(d.live.channelMarked(2));
  EXPECT_EQ(d.block[0], 0x11);
  EXPECT_EQ(d.block[12], 70);
  EXPECT_EQ(d.block[27], 96);
}

TEST(ReadAllReply, PotentiometerPercentages) {
  EXPECT_EQ(p0Text(0), "P0      :0(0/100%)");
  EXPECT_EQ(p0Text(512), "P0      :512(50/50%)");
  EXPECT_EQ(p0Text(1023), "P0      :1023(100/0%)");
}

}  // namespace
}  // namespace navk
