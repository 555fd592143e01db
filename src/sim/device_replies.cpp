/*
 * Builds the bytes the simulated device sends in reply to an identity request and a read-all
 * request. Each reply is a fixed-size array whose last byte is the 8-bit sum of all the bytes
 * before it. Two-byte values go in high byte first through put16.
 */
#include "sim/device_replies.h"

#include "link/frame.h"

namespace navk::sim {

namespace {

template <std::size_t N>
void put16(std::array<std::uint8_t, N>& out, std::size_t at, std::uint16_t value) {
  // High byte first: 0x1234 gives out[at] = 0x12 and out[at+1] = 0x34.
  out[at] = static_cast<std::uint8_t>(value >> 8);
  out[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace

std::array<std::uint8_t, 5> identityReply(const Identity& identity) {
  std::array<std::uint8_t, 5> reply{identity.firmwareVersion, static_cast<std::uint8_t>(identity.hardwareId >> 8),
                                    static_cast<std::uint8_t>(identity.hardwareId & 0xFF),
                                    identity.requiredManager, 0};
  // The checksum covers bytes 0..3.
  reply[4] = sum8(std::span(reply).first(4));
  return reply;
}

std::array<std::uint8_t, read_all::kLength> readAllReply(std::span<const std::uint8_t> parameters,
                                                         const LiveValues& live, const Identity& identity) {
  using namespace read_all;
  std::array<std::uint8_t, kLength> out{};
  // The first 28 parameter bytes are copied unchanged. The span is indexed without a size check,
  // so it must hold at least kP0 bytes.
  for (std::size_t i = 0; i < kP0; ++i) out[i] = parameters[i];
  put16(out, kP0, live.p0);
  put16(out, kAdcIn, live.adcIn);
  put16(out, kAdcTemp, live.adcTemp);
  // The three channels are interleaved. For k = 0, 1, 2, Max sits at 34, 36, 38, the pots at
  // 46..48 and the times at 49..51.
  for (std::size_t k = 0; k < 3; ++k) {
    put16(out, kMax0 + 2 * k, live.max[k]);
    out[kPot0 + k] = live.pots[k];
    out[kTime0 + k] = live.channelTimes[k];
  }
  put16(out, kSumme, live.summe);
  put16(out, kDac, live.dac);
  put16(out, kDacLin, live.dacLin);
  out[kState] = live.state;
  put16(out, kRefMin, live.refMin);
  put16(out, kRefMax, live.refMax);
  put16(out, kLevelMin, live.levelMin);
  put16(out, kLevelMax, live.levelMax);
  put16(out, kRefTemp, live.refTemp);
  put16(out, kSummeTk, live.summeTk);
  out[kFirmware] = identity.firmwareVersion;
  put16(out, kHardwareId, identity.hardwareId);
  out[kRequired] = identity.requiredManager;
  // The sum of bytes 0..68 goes into byte 69.
  out[kChecksum] = sum8(std::span(out).first(kChecksum));
  return out;
}

}  // namespace navk::sim
