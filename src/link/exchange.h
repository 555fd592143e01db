#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "link/adapter_access.h"
#include "link/frame.h"

namespace navk {

// How a reply is judged.
enum class ReplyCheck {
  None,             // accepted whatever it holds, once all bytes arrived
  Sum,              // last byte is the 8-bit sum of the bytes before it
  EqualPair,        // a one-byte value comes back twice
  DriverErrorOnly,  // only a driver error counts as failure
};

// When the adapter queues are discarded by the exchange itself.
enum class PurgeWhen { Never, AfterEcho, AfterReply };

// One row of the request table: what comes back and how it is handled.
struct RequestSpec {
  int replyLength;
  int waitAfterEchoMs;
  ReplyCheck check;
  PurgeWhen purge;
};

namespace request {
// The connect sequence discards the queues itself, before its 50 ms wait.
constexpr RequestSpec kConnect{kIdentityReplyLength, 0, ReplyCheck::Sum, PurgeWhen::Never};
constexpr RequestSpec kVersion{kIdentityReplyLength, 0, ReplyCheck::Sum, PurgeWhen::AfterReply};
constexpr RequestSpec kReadAll{kReadAllReplyLength, 0, ReplyCheck::Sum, PurgeWhen::AfterReply};
constexpr RequestSpec kRecalibrate{0, 0, ReplyCheck::None, PurgeWhen::AfterEcho};
constexpr RequestSpec kEepromImage{kEepromImageLength, 250, ReplyCheck::None, PurgeWhen::AfterReply};
constexpr RequestSpec kUpdateMode{kUpdateModeReplyLength, 0, ReplyCheck::DriverErrorOnly, PurgeWhen::Never};
constexpr RequestSpec kWriteByte{0, 0, ReplyCheck::None, PurgeWhen::Never};
constexpr RequestSpec kReadByte{kReadByteReplyLength, 250, ReplyCheck::EqualPair, PurgeWhen::Never};
// The info query reads address 255 like any other byte.
constexpr RequestSpec kInfo = kReadByte;
}  // namespace request

enum class ReplyStatus {
  Valid,
  Short,          // fewer bytes than expected in time (none at all included)
  ChecksumWrong,  // all bytes came, but they do not add up
  AdapterError,   // the adapter refused the write, the echo read or the reply read
};

struct ExchangeResult {
  ReplyStatus status = ReplyStatus::Short;
  int received = 0;  // what the reply read returned: a count, or -1 on a driver error
  std::span<const std::uint8_t> reply;  // the bytes received, inside the receive buffer

  bool valid() const { return status == ReplyStatus::Valid; }
};

// The one 256-byte area every echo and reply is read into from its start.
using ReceiveBuffer = std::array<std::uint8_t, 256>;

// Sends one frame and collects the device's answer the way the request table
// says: frame, echo, wait, reply, check, purge. The caller opens the adapter.
// When the adapter refuses the write or a read, the exchange stops there
// (AdapterError) and the adapter layer has told the operator why.
ExchangeResult exchange(AdapterAccess& link, AdapterHandle handle, const Frame& frame,
                        const RequestSpec& spec, ReceiveBuffer& buffer);

// Judges a reply that has been read already.
ReplyStatus judgeReply(const RequestSpec& spec, int received, std::span<const std::uint8_t> reply);

}  // namespace navk
