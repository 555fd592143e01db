#include "device/read_all_reply.h"

#include <algorithm>

#include "platform/i18n.h"

namespace navk {

namespace {

unsigned byte(std::span<const std::uint8_t> r, int offset) { return r[static_cast<std::size_t>(offset)]; }

unsigned word(std::span<const std::uint8_t> r, int offset) { return (byte(r, offset) << 8) | byte(r, offset + 1); }

std::string num(unsigned v) { return std::to_string(v); }

}  // namespace

ReadAllReply decodeReadAll(std::span<const std::uint8_t> r) {
  using namespace read_all_offset;
  ReadAllReply out;
  std::copy_n(r.begin() + kBlock, kParameterCount, out.block.begin());
  LiveValues& v = out.live;
  v.p0 = word(r, kP0);
  v.adcIn = word(r, kAdcIn);
  v.adcTemp = word(r, kAdcTemp);
  v.max0 = word(r, kMax0);
  v.max1 = word(r, kMax1);
  v.max2 = word(r, kMax2);
  v.summe = word(r, kSumme);
  v.dac = word(r, kDac);
  v.dacLin = word(r, kDacLin);
  v.pot0 = byte(r, kPot0);
  v.pot1 = byte(r, kPot1);
  v.pot2 = byte(r, kPot2);
  v.time0 = byte(r, kTime0);
  v.time1 = byte(r, kTime1);
  v.time2 = byte(r, kTime2);
  v.stateBits = byte(r, kState);
  v.refMin = word(r, kRefMin);
  v.refMax = word(r, kRefMax);
  v.levelMin = word(r, kLevelMin);
  v.levelMax = word(r, kLevelMax);
  v.refTemp = word(r, kRefTemp);
  v.summeTk = word(r, kSummeTk);
  v.dynamic = isDynamicEvaluation(out.block[addr::kConfig]);
  out.identity = identityFromBytes(r.subspan(kIdentity, 4));
  return out;
}

std::string p0Text(unsigned p0) {
  // The percentage wraps at 8 bits, as the device's own arithmetic does.
  const unsigned p = ((p0 * 100 + 50) / 1023) & 0xFF;
  return "P0      :" + num(p0) + "(" + num(p) + "/" + std::to_string(100 - static_cast<int>(p)) + "%)";
}

InfoTexts infoTexts(const LiveValues& v) {
  InfoTexts t;
  t.info0 = p0Text(v.p0);
  t.info1 = "ADC_IN  :" + num(v.adcIn);
  t.dac = "DAC:" + num(v.dac) + "/DACLin:" + num(v.dacLin);
  t.info5 = "ADCTemp :" + num(v.adcTemp);
  t.info6 = "Max0    :" + num(v.max0);
  t.info7 = "Max1    :" + num(v.max1);
  t.info8 = "Max2    :" + num(v.max2);
  t.info4 = "Summe   :" + num(v.summe);
  t.info16 = "SummeTK :" + num(v.summeTk);
  t.info15 = "RefTemp :" + num(v.refTemp);
  t.info11 = "RefMax  :" + num(v.refMax);
  if (v.dynamic) {
    t.info10 = "";
    t.info13 = "MessSwitch:" + num(v.levelMax);
    t.info12 = "DeltaLevel:-" + num(v.levelMin);
  } else {
    t.info10 = "RefMin  :" + num(v.refMin);
    t.info13 = "LevelMax:" + num(v.levelMax);
    t.info12 = "LevelMin:" + num(v.levelMin);
  }
  t.ch0 = "CH0:t=" + num(v.time0) + " Poti=" + num(v.pot0);
  t.ch1 = "CH1:t=" + num(v.time1) + " Poti=" + num(v.pot1);
  t.ch2 = "CH2:t=" + num(v.time2) + " Poti=" + num(v.pot2);
  t.output = v.outputOn() ? tr("Q:Ein") : tr("Q:Aus");
  t.signal = v.noSignal() ? tr("Kein Signal") : tr("Signal OK");
  return t;
}

std::string firmwareVersionText(int version) {
  return "V" + std::to_string(version / 10) + "." + std::to_string(version % 10);
}

std::string requiredVersionText(int version) { return firmwareVersionText(version) + "x"; }

std::string hardwareIdText(unsigned id) { return std::to_string(id & 0xFFFF); }

}  // namespace navk
