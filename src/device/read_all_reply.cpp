#include "device/read_all_reply.h"

#include <algorithm>

namespace navk {

namespace {

unsigned word(std::span<const std::uint8_t> r, int offset) {
  return (static_cast<unsigned>(r[static_cast<std::size_t>(offset)]) << 8) | r[static_cast<std::size_t>(offset) + 1];
}

std::string num(unsigned v) { return std::to_string(v); }

}  // namespace

ReadAllReply decodeReadAll(std::span<const std::uint8_t> r) {
  ReadAllReply out;
  std::copy_n(r.begin(), kParameterCount, out.block.begin());
  LiveValues& v = out.live;
  v.p0 = word(r, 28);
  v.adcIn = word(r, 30);
  v.adcTemp = word(r, 32);
  v.max0 = word(r, 34);
  v.max1 = word(r, 36);
  v.max2 = word(r, 38);
  v.summe = word(r, 40);
  v.dac = word(r, 42);
  v.dacLin = word(r, 44);
  v.pot0 = r[46];
  v.pot1 = r[47];
  v.pot2 = r[48];
  v.time0 = r[49];
  v.time1 = r[50];
  v.time2 = r[51];
  v.stateBits = r[52];
  v.refMin = word(r, 53);
  v.refMax = word(r, 55);
  v.levelMin = word(r, 57);
  v.levelMax = word(r, 59);
  v.refTemp = word(r, 61);
  v.summeTk = word(r, 63);
  v.dynamic = isDynamicEvaluation(r[addr::kConfig]);
  out.identity = identityFromBytes(r.subspan(65, 4));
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
  t.output = v.outputOn() ? "Q:Ein" : "Q:Aus";
  t.signal = v.noSignal() ? "Kein Signal" : "Signal OK";
  return t;
}

std::string firmwareVersionText(int version) {
  return "V" + std::to_string(version / 10) + "." + std::to_string(version % 10);
}

std::string requiredVersionText(int version) { return firmwareVersionText(version) + "x"; }

std::string hardwareIdText(unsigned id) { return std::to_string(id & 0xFFFF); }

}  // namespace navk
