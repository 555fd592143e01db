#include "link/exchange.h"

namespace navk {

ReplyStatus judgeReply(const RequestSpec& spec, int received, std::span<const std::uint8_t> reply) {
  if (spec.check == ReplyCheck::DriverErrorOnly) {
    return received < 0 ? ReplyStatus::Short : ReplyStatus::Valid;
  }
  if (received != spec.replyLength) return ReplyStatus::Short;
  switch (spec.check) {
    case ReplyCheck::Sum:
      return replyChecksumOk(reply) ? ReplyStatus::Valid : ReplyStatus::ChecksumWrong;
    case ReplyCheck::EqualPair:
      return reply[0] == reply[1] ? ReplyStatus::Valid : ReplyStatus::ChecksumWrong;
    case ReplyCheck::None:
    case ReplyCheck::DriverErrorOnly:
      break;
  }
  return ReplyStatus::Valid;
}

ExchangeResult exchange(AdapterAccess& link, AdapterHandle handle, const Frame& frame,
                        const RequestSpec& spec, ReceiveBuffer& buffer) {
  ExchangeResult result;
  const auto adapterError = [&result] {
    result.status = ReplyStatus::AdapterError;
    result.received = -1;
    return result;
  };
  const auto bytes = frame.bytes();
  if (link.AdapterWrite(handle, bytes.data(), static_cast<int>(bytes.size())) != 0) return adapterError();
  // The echo is read away and never examined: a lost echo shows up as a
  // short or shifted reply, which the reply check then refuses.
  if (link.AdapterRead(handle, buffer.data(), kEchoLength) < 0) return adapterError();

  if (spec.purge == PurgeWhen::AfterEcho) link.PurgeAdapter(handle);
  if (spec.replyLength == 0) {
    result.status = ReplyStatus::Valid;
    return result;
  }
  if (spec.waitAfterEchoMs > 0) link.clock().sleepMs(spec.waitAfterEchoMs);

  result.received = link.AdapterRead(handle, buffer.data(), spec.replyLength);
  if (result.received < 0) return adapterError();
  const int got = result.received > 0 ? result.received : 0;
  result.reply = std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got));
  result.status = judgeReply(spec, result.received, result.reply);
  if (spec.purge == PurgeWhen::AfterReply) link.PurgeAdapter(handle);
  return result;
}

}  // namespace navk
