#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "device/parameter_block.h"
#include "link/frame.h"
#include "link/identity.h"

namespace navk {

// Where the 70-byte read-all reply keeps what; two-byte values are unsigned,
// high byte first. The simulated device builds its replies from its own copy
// of this layout (sim/device_replies.h) on purpose: each side checks the
// other.
namespace read_all_offset {
constexpr int kBlock = 0;  // the parameter block, addresses 0..27
constexpr int kP0 = 28;
constexpr int kAdcIn = 30;
constexpr int kAdcTemp = 32;
constexpr int kMax0 = 34;
constexpr int kMax1 = 36;
constexpr int kMax2 = 38;
constexpr int kSumme = 40;
constexpr int kDac = 42;
constexpr int kDacLin = 44;
constexpr int kPot0 = 46;
constexpr int kPot1 = 47;
constexpr int kPot2 = 48;
constexpr int kTime0 = 49;
constexpr int kTime1 = 50;
constexpr int kTime2 = 51;
constexpr int kState = 52;
constexpr int kRefMin = 53;
constexpr int kRefMax = 55;
constexpr int kLevelMin = 57;
constexpr int kLevelMax = 59;
constexpr int kRefTemp = 61;
constexpr int kSummeTk = 63;
// Firmware version, hardware ID (two bytes), required manager version: the
// first four bytes of the identity reply, in the same order.
constexpr int kIdentity = 65;
constexpr int kChecksum = 69;  // the 8-bit sum of every byte before it
static_assert(kChecksum == kReadAllReplyLength - 1);
}  // namespace read_all_offset

// The live values of the 70-byte read-all reply; two-byte values are
// unsigned, high byte first.
struct LiveValues {
  unsigned p0 = 0, adcIn = 0, adcTemp = 0;
  unsigned max0 = 0, max1 = 0, max2 = 0;
  unsigned summe = 0, dac = 0, dacLin = 0;
  unsigned pot0 = 0, pot1 = 0, pot2 = 0;
  unsigned time0 = 0, time1 = 0, time2 = 0;  // time2 also carries the no-signal bit
  unsigned stateBits = 0;                     // bit 0 output on; bits 1..3 CH0..CH2
  unsigned refMin = 0, refMax = 0;
  unsigned levelMin = 0, levelMax = 0;  // DeltaLevel and MessSwitch in dynamic evaluation
  unsigned refTemp = 0, summeTk = 0;
  bool dynamic = false;  // from the reply's own Config byte

  bool outputOn() const { return stateBits & 0x01; }
  bool channelMarked(int ch) const { return stateBits & (0x02u << ch); }
  bool noSignal() const { return time2 & 0x10; }
};

struct ReadAllReply {
  ParameterBlock block{};
  LiveValues live;
  Identity identity;
};

// Takes apart a reply whose length and checksum have been checked.
ReadAllReply decodeReadAll(std::span<const std::uint8_t> reply);

// The value that stands for "no level" on the sum chart.
constexpr unsigned kNoLevel = 0xFFFF;

// Label texts of the information panel.
std::string p0Text(unsigned p0);  // "P0      :512(50/50%)"

struct InfoTexts {
  std::string info0, info1, dac, info5, info6, info7, info8, info4, info16, info15, info11;
  std::string info10, info13, info12;
  std::string ch0, ch1, ch2;
  std::string output;  // "Q:Ein" / "Q:Aus", translated
  std::string signal;  // "Kein Signal" / "Signal OK", translated
};
InfoTexts infoTexts(const LiveValues& v);

// The version display: "V2.3", "V1.4x", "50000".
std::string firmwareVersionText(int version);
std::string requiredVersionText(int version);
std::string hardwareIdText(unsigned id);

}  // namespace navk
