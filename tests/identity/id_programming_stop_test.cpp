// An ID programming asked to stop (the command-line tool's second signal)
// ends before the next frame: before a byte's write or between the write and
// its read-back. The window sets no stop check.

#include <gtest/gtest.h>

#include "identity/id_programming.h"
#include "sim/wire_trace.h"
#include "support/scripted_dialogs.h"
#include "support/sim_session.h"
#include "support/temp_dir.h"

namespace navk {
namespace {

TEST(IdProgrammingStop, AStopEndsTheProgrammingBeforeTheNextFrame) {
  struct Case {
    int framesBeforeStop;  // how often the check said "go on"
    std::vector<std::string> requests;
    bool idVerified;
  };
  // ID 300 with TK 120: the ID's high byte, its low byte, then the TK; each
  // a write and a read-back.
  const Case cases[] = {
      {0, {}, false},
      {1, {"01 C8 C9"}, false},
      {2, {"01 C8 C9", "C8 FE C6"}, false},
      {3, {"01 C8 C9", "C8 FE C6", "2C C9 F5"}, false},
      {4, {"01 C8 C9", "C8 FE C6", "2C C9 F5", "C9 FE C7"}, true},
      {5, {"01 C8 C9", "C8 FE C6", "2C C9 F5", "C9 FE C7", "78 1B 93"}, true},
  };
  test::TempDir dir;
  const std::string catalogue = dir.file("ids.json");
  test::writeBytes(catalogue, R"({"IDS":[{"ID":300,"TYP":"NK-3","TK":120}]})");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.framesBeforeStop);
    test::SimSession sim;
    sim.restartIntoSetup();
    sim::WireTrace trace;
    sim.world().setTrace(&trace);
    RecordingConsole console;
    test::ScriptedDialogs dialogs;
    dialogs.answers.push_back(true);
    Session session(sim.link, console, dialogs);
    IdProgrammingView view;
    int asked = 0;
    session.stop = [&] { return ++asked > c.framesBeforeStop; };

    const IdResult r = programIdentity(session, view, "300", catalogue);

    EXPECT_EQ(r.outcome, IdOutcome::Written);
    EXPECT_TRUE(r.stopped);
    EXPECT_FALSE(r.unanswered);  // every frame sent was answered
    EXPECT_EQ(r.idVerified, c.idVerified);
    EXPECT_EQ(r.tkVerified, std::optional(false));
    EXPECT_EQ(asked, c.framesBeforeStop + 1);  // nothing asked after the stop
    std::vector<std::string> requests;
    for (const std::string& l : trace.lines()) {
      if (l.find(" WRITE 3: ") != std::string::npos) requests.push_back(l.substr(l.find("WRITE 3: ") + 9));
    }
    EXPECT_EQ(requests, c.requests);
  }
}

}  // namespace
}  // namespace navk
