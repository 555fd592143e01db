#pragma once

#include <functional>
#include <optional>

#include "device/device_view.h"
#include "device/read_all_reply.h"
#include "device/session.h"
#include "link/connection.h"

namespace navk {

// Attempts and waits of the device operations.
constexpr int kReadAllAttempts = 3;
constexpr int kSendAllRounds = 3;
constexpr int kAfterConnectReadMs = 650;
constexpr int kAfterConnectVersionMs = 250;
constexpr int kAfterSendAllMs = 450;
constexpr int kAfterRecalibrateMs = 500;

// The 71-hyphen line that separates failure reports.
extern const char* const kSeparatorLine;

// How a send-all ended.
enum class SendOutcome {
  Refused,        // the operator did not confirm; nothing sent
  EditorRefused,  // an editor holds no valid value; nothing sent
  NoReadBack,     // no valid read-back after the last round, or the adapter failed
  Differs,        // the last round's read-back differs from the block in 8..27
  Sent,           // the device holds the block; the displays were refreshed
  Stopped,        // a stop was asked for between two frames: the device may hold part of the block
};

struct SendResult {
  SendOutcome outcome = SendOutcome::Refused;
  ParameterBlock sent{};                   // the block as taken from the editors
  std::optional<ParameterBlock> readBack;  // the last valid read-back, bytes 0..27

  bool succeeded() const { return outcome == SendOutcome::Sent; }
};

// The first address from 8 on where the device holds another byte than was
// sent; the carried bytes 0..7 are not compared.
std::optional<int> firstEditedDifference(const ParameterBlock& sent, const ParameterBlock& held);

// How the last request of an operation was answered, for reports that say
// what went wrong (no answer, a short one, a wrong checksum, the adapter).
struct AnswerOutcome {
  ReplyStatus status = ReplyStatus::Short;
  int received = 0;  // -1 when the adapter failed
  int expected = 0;
};

// The device operations behind the main window's buttons: each opens the
// adapter on demand, talks through the command frame, updates the session
// and tells the view what to show. The command-line tool runs the same ones.
class DeviceOperations {
 public:
  DeviceOperations(Session& session, DeviceView& view) : s_(session), view_(view) {}

  Session& session() { return s_; }

  // Restart into setup mode, identity, then the quiet read-all and the
  // version query. Returns how the device answered the connect request.
  // Send is disabled first and enabled again only by a valid read-all.
  ConnectResult connect();
  // The editors no longer show what the device on the chosen adapter holds
  // (a new connection, another adapter): Send is disabled until a read-all
  // succeeds.
  void forgetDevice();
  // Restart into operating mode; false when no adapter could be opened or a
  // pin change failed (then the device is not in operating mode).
  bool disconnect();
  // One read-all with up to three attempts; returns whether a reply was valid.
  bool readAll();
  // One read of continuous polling: a read-all that is never announced,
  // numbered or enables Send, also when the polling is stopped while it
  // runs. It re-arms the polling when that is still on at its end.
  bool pollRead();
  // The identity when the device answered validly.
  std::optional<Identity> versionQuery();
  // The update byte (memory 255) when the device answered validly.
  std::optional<std::uint8_t> infoQuery();
  // Whether the command went out and the read-all after it was valid.
  bool recalibrate();
  // Writes the 28 bytes and reads them back, up to three rounds, until the
  // device holds addresses 8..27 as sent; then refreshes the displays.
  SendResult sendAll();

  // Called after a successful connect in extended mode with the hardware ID,
  // to look it up in the ID catalogue.
  using ConnectLookup = std::function<void(unsigned hardwareId)>;
  void setConnectLookup(ConnectLookup lookup) { lookup_ = std::move(lookup); }

  // The last reply read-all took over (valid after a decoding read).
  const ReadAllReply& lastReply() const { return lastReply_; }
  // How the device answered the last request of read-all, the version and
  // info queries and recalibration.
  const AnswerOutcome& lastAnswer() const { return lastAnswer_; }
  // How the device answered the last attempt of the last read-all.
  const AnswerOutcome& lastReadAllAnswer() const { return readAllAnswer_; }

 private:
  enum class BlockWrite { Written, AdapterFailed, Stopped };
  // The 28 write frames of send-all; a stop asked for is taken before each.
  BlockWrite writeBlock();
  // One exchange on the session's handle, its outcome noted.
  ExchangeResult ask(const Frame& frame, const RequestSpec& spec);
  enum class ReadKind { Read, Poll };
  bool readAll(ReadKind kind);
  void takeOver(std::span<const std::uint8_t> reply, ReadKind kind);
  void reportReadFailure();

  Session& s_;
  DeviceView& view_;
  ConnectLookup lookup_;
  ReadAllReply lastReply_;
  AnswerOutcome lastAnswer_;
  AnswerOutcome readAllAnswer_;
};

}  // namespace navk
