#include "link/frame.h"

namespace navk {

Frame makeFrame(std::uint8_t value, std::uint8_t address) {
  return Frame{value, address, static_cast<std::uint8_t>(value + address)};
}

Frame commandFrame(std::uint8_t code) { return makeFrame(code, kCommandRegister); }

Frame readByteFrame(std::uint8_t address) { return makeFrame(address, kReadByteRegister); }

std::optional<Frame> writeByteFrame(std::uint8_t address, std::uint8_t value) {
  if (address > kHighestWritableAddress) return std::nullopt;
  return makeFrame(value, address);
}

std::uint8_t sum8(std::span<const std::uint8_t> bytes) {
  std::uint8_t acc = 0;
  for (std::uint8_t b : bytes) acc = static_cast<std::uint8_t>(acc + b);
  return acc;
}

bool replyChecksumOk(std::span<const std::uint8_t> reply) {
  if (reply.empty()) return false;
  return sum8(reply.first(reply.size() - 1)) == reply.back();
}

}  // namespace navk
