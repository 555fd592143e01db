#pragma once

#include <functional>
#include <optional>

#include "device/device_view.h"
#include "device/read_all_reply.h"
#include "device/session.h"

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

// The device operations behind the main window's buttons: each opens the
// adapter on demand, talks through the command frame, updates the session
// and tells the view what to show. The command-line tool runs the same ones.
class DeviceOperations {
 public:
  DeviceOperations(Session& session, DeviceView& view) : s_(session), view_(view) {}

  Session& session() { return s_; }

  // Restart into setup mode, identity, then the quiet read-all and the
  // version query. Returns whether the device answered the connect request.
  bool connect();
  // Restart into operating mode; false when no adapter could be opened.
  bool disconnect();
  // One read-all with up to three attempts; returns whether a reply was valid.
  bool readAll();
  // The identity when the device answered validly.
  std::optional<Identity> versionQuery();
  // The update byte (memory 255) when the device answered validly.
  std::optional<std::uint8_t> infoQuery();
  // Whether the command went out and the read-all after it was valid.
  bool recalibrate();
  // Writes the 28 bytes and verifies with a read-back; returns whether the
  // device answered the read-back.
  bool sendAll();

  // Called after a successful connect in extended mode with the hardware ID,
  // to look it up in the ID catalogue.
  using ConnectLookup = std::function<void(unsigned hardwareId)>;
  void setConnectLookup(ConnectLookup lookup) { lookup_ = std::move(lookup); }

  // The last reply read-all took over (valid after a decoding read).
  const ReadAllReply& lastReply() const { return lastReply_; }

 private:
  void takeOver(std::span<const std::uint8_t> reply);
  void reportReadFailure();

  Session& s_;
  DeviceView& view_;
  ConnectLookup lookup_;
  ReadAllReply lastReply_;
};

}  // namespace navk
