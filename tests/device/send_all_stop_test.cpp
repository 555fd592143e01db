// A send-all asked to stop (the command-line tool's second signal) ends
// between two frames, on virtual time against the simulated device. The
// window sets no stop check; its send-all always runs to its verdict.

#include <gtest/gtest.h>

#include "device/device_operations.h"
#include "sim/wire_trace.h"
#include "support/scripted_dialogs.h"
#include "support/sim_session.h"

namespace navk {
namespace {

const std::string kReadAllRequest = "0D FF 0C";

// The three-byte requests the program wrote, as the wire trace shows them.
std::vector<std::string> requests(const sim::WireTrace& trace) {
  std::vector<std::string> out;
  for (const std::string& l : trace.lines()) {
    if (l.find(" WRITE 3: ") != std::string::npos) out.push_back(l.substr(l.find("WRITE 3: ") + 9));
  }
  return out;
}

TEST(SendAllStop, AStopEndsTheTransferBeforeTheNextFrameAndNothingIsReadBack) {
  // Frames sent before the stop: none, some, all 28 (then it comes before the
  // read-back).
  for (const int sent : {0, 5, kParameterCount}) {
    SCOPED_TRACE(sent);
    test::SimSession sim;
    sim.restartIntoSetup();
    std::vector<std::optional<std::uint8_t>> before;
    for (int a = 0; a < kParameterCount; ++a) before.push_back(sim.readByte(static_cast<std::uint8_t>(a)));
    sim::WireTrace trace;
    sim.world().setTrace(&trace);
    RecordingConsole console;
    test::ScriptedDialogs dialogs;
    Session session(sim.link, console, dialogs);
    session.flags.warningsEnabled = false;
    DeviceView view;
    DeviceOperations ops(session, view);
    for (int a = 0; a < kParameterCount; ++a) session.block[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(a + 1);
    int asked = 0;
    session.stop = [&] { return ++asked > sent; };

    const SendResult r = ops.sendAll();

    EXPECT_EQ(r.outcome, SendOutcome::Stopped);
    EXPECT_EQ(asked, sent + 1);
    std::vector<std::string> expected;
    for (int a = 0; a < sent; ++a) {
      char frame[32];
      std::snprintf(frame, sizeof frame, "%02X %02X %02X", a + 1, a, (2 * a + 1) & 0xFF);
      expected.push_back(frame);
    }
    EXPECT_EQ(requests(trace), expected);  // no read-back request either
    EXPECT_EQ(console.lines.back(), "Übertragung der Einstellungen abgebrochen!");
    // The device holds the bytes that went out, and only those.
    sim.world().setTrace(nullptr);
    for (int a = 0; a < kParameterCount; ++a) {
      const std::optional<std::uint8_t> held = sim.readByte(static_cast<std::uint8_t>(a));
      EXPECT_EQ(held, a < sent ? std::optional(static_cast<std::uint8_t>(a + 1)) : before[static_cast<std::size_t>(a)])
          << "address " << a;
    }
  }
}

}  // namespace
}  // namespace navk
