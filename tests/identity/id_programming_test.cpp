/*
 * Tests programIdentity and connectCatalogueLine against a simulated device whose wire traffic is
 * traced. The fixture writes a two-entry catalogue and records everything the view is shown. Each
 * program() call queues one answer to the confirmation question, and writes() collects the request
 * bytes of every traced write, so a test can compare what was sent. Cases cover a full write with
 * its read-backs and waits, an entry without TK, and refused input that sends nothing. Others
 * cover TK values that do not fit a byte, a device that ignores writes, a missing adapter, and
 * catalogue paths that name no file.
 */
#include "identity/id_programming.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "identity/catalogue.h"
#include "sim/wire_trace.h"
#include "support/scripted_dialogs.h"
#include "support/sim_session.h"
#include "support/temp_dir.h"

namespace navk {
namespace {

using test::ScriptedDialogs;

// Records what the ID programming shows.
struct RecordingView : IdProgrammingView {
  // One entry is kept per call, so the order of disabling and enabling can be checked.
  std::vector<bool> sendIdEnabled;
  // These stay empty until something is shown, so a test can tell that nothing was shown.
  std::optional<unsigned> hardwareId;
  std::string catalogueLine;
  std::optional<int> tempFactor;
  void setSendIdEnabled(bool on) override { sendIdEnabled.push_back(on); }
  void showHardwareId(unsigned id) override { hardwareId = id; }
  void showCatalogueLine(const std::string& line) override { catalogueLine = line; }
  void showTempFactor(int tk) override { tempFactor = tk; }
};

class IdProgrammingTest : public ::testing::Test {
 protected:
  // The trace is attached before the restart into setup, so the setup's own writes are traced too.
  // This is why tests count writes first.
  explicit IdProgrammingTest(const std::string& options = "") : sim(options) {
    sim.world().setTrace(&trace);
    sim.restartIntoSetup();
    test::writeBytes(catalogue, R"({"DATE":"2024-03-18","IDS":[
      {"ID":300,"TYP":"NK-3","TK":120,"LEGENDE":"three channels"},
      {"ID":301,"TYP":"NK-1","LEGENDE":"single"}]})");
  }

  // One answer is queued for the confirmation question before programIdentity runs.
  IdResult program(const std::string& id, bool yes = true) {
    dialogs.answers.push_back(yes);
    return programIdentity(session, view, id, catalogue);
  }

  // Keeps the text after "WRITE 3: " from each traced write line, which is the bytes sent.
  std::vector<std::string> writes() const {
    std::vector<std::string> out;
    for (const std::string& l : trace.lines()) {
      if (l.find(" WRITE 3: ") != std::string::npos) out.push_back(l.substr(l.find("WRITE 3: ") + 9));
    }
    return out;
  }

  test::SimSession sim;
  sim::WireTrace trace;
  RecordingConsole console;
  ScriptedDialogs dialogs;
  // Declaration order matters here. session is built from sim, console and dialogs, declared above
  // it, and catalogue is built from dir, declared just before it.
  Session session{sim.link, console, dialogs};
  RecordingView view;
  test::TempDir dir;
  std::string catalogue = dir.file("ids.json");
};

TEST_F(IdProgrammingTest, WritesAndVerifiesTheIdAndTheTk) {
  // The writes from the fixture's setup are counted first and then skipped, so only this
  // programming's frames are compared.
  const std::size_t before = writes().size();
  const IdResult r = program("300");
  EXPECT_TRUE(r.succeeded());
  const std::vector<std::string> all = writes();
  const std::vector<std::string> sent(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  // Six frames for ID 300 with TK 120: the ID's high byte, its low byte and the TK, each written
  // and then read back.
  EXPECT_EQ(sent, (std::vector<std::string>{"01 C8 C9", "C8 FE C6", "2C C9 F5", "C9 FE C7", "78 1B 93", "1B FE 19"}));
  EXPECT_EQ(console.lines, (std::vector<std::string>{"Die ID wurde richtig übertragen.",
                                                     "Temperatur TK wurde richtig übertragen."}));
  EXPECT_EQ(view.hardwareId, 300u);
  EXPECT_EQ(view.tempFactor, 120);
  EXPECT_EQ(view.catalogueLine, "NK-3, three channels, TK=120, 2024-03-18");
  // The send control is disabled during the programming and enabled again afterwards.
  EXPECT_EQ(view.sendIdEnabled, (std::vector<bool>{false, true}));
  EXPECT_EQ(sim.device().hardwareId(), 300);
  EXPECT_EQ(dialogs.questions, std::vector<std::string>{"ACHTUNG:\nSoll die eingetragene ID übertragen werden ?\n"});

  // The waits of one verified write: 333 ms after the write, 250 ms before the answer.
  std::vector<long long> waits;
  for (const auto& w : sim.clock.waits()) waits.push_back(toMs(w.length));
  // Only the last six waits are compared, one pair per verified byte; earlier waits come from the
  // setup.
  EXPECT_EQ(std::vector<long long>(waits.end() - 6, waits.end()), (std::vector<long long>{333, 250, 333, 250, 333, 250}));
}

TEST_F(IdProgrammingTest, AnEntryWithoutTkWritesOnlyTheId) {
  const std::size_t before = writes().size();
  EXPECT_TRUE(program("301").succeeded());
  // Four frames: the ID's two bytes, each written and read back, and nothing for a TK.
  EXPECT_EQ(writes().size() - before, 4u);
  EXPECT_EQ(view.catalogueLine, "NK-1, single, 2024-03-18");
  EXPECT_FALSE(view.tempFactor.has_value());
}

TEST_F(IdProgrammingTest, VerboseOutputListsWrittenAndReadBytes) {
  // 300 is 0x012C, so the high byte 0x01 goes to address 200 and the low byte 0x2C to address 201.
  // Each byte logs a line for its write and one for its read-back.
  session.flags.verboseOutput = true;
  program("300");
  const std::vector<std::string> expected = {"Adr:200 -> 0x01 (1)", "Adr:200 -> 0x01 (1)", "Adr:201 -> 0x2C (44)",
                                             "Adr:201 -> 0x2C (44)", "Die ID wurde richtig übertragen."};
  EXPECT_EQ(std::vector<std::string>(console.lines.begin(), console.lines.begin() + 5), expected);
}

TEST_F(IdProgrammingTest, RefusedInputSendsNothing) {
  struct Case {
    std::string id;
    bool yes;
    IdOutcome outcome;
  };
  // The checks below rely on case order. The two out-of-range IDs raise the two info dialogs, and
  // the two non-numbers raise the two errors. Only 4711, a valid number missing from the
  // catalogue, logs the not-found line.
  const Case cases[] = {
      {"300", false, IdOutcome::Refused},       {"65536", true, IdOutcome::OutOfRange},
      {"-1", true, IdOutcome::OutOfRange},      {"", true, IdOutcome::NotANumber},
      {"3a", true, IdOutcome::NotANumber},      {"4711", true, IdOutcome::NotInCatalogue},
  };
  const std::size_t before = writes().size();
  for (const Case& c : cases) EXPECT_EQ(program(c.id, c.yes).outcome, c.outcome) << c.id;
  // No refused case writes a frame, including the one answered no.
  EXPECT_EQ(writes().size(), before);
  EXPECT_EQ(dialogs.infos, (std::vector<std::string>{"FEHLER:\nDie eingetragene ID ist falsch!\n\n(Bereich 0-65535)\n",
                                                     "FEHLER:\nDie eingetragene ID ist falsch!\n\n(Bereich 0-65535)\n"}));
  EXPECT_EQ(dialogs.errors, (std::vector<std::string>{"'' ist kein gültiger Integerwert", "'3a' ist kein gültiger Integerwert"}));
  EXPECT_EQ(console.lines, std::vector<std::string>{"Die ID wurde NICHT gefunden!!!"});
  EXPECT_EQ(view.catalogueLine, "Die ID wurde NICHT gefunden!!!");

  dialogs.answers.push_back(true);
  // An empty catalogue path is refused with its own outcome and message.
  EXPECT_EQ(programIdentity(session, view, "300", "").outcome, IdOutcome::NoCatalogue);
  EXPECT_EQ(dialogs.infos.back(), "FEHLER:\nKein Pfad für die ID-Datei eingetragen !!!\n");
  EXPECT_EQ(program("65535").outcome, IdOutcome::NotInCatalogue) << "65535 is in range";
}

TEST_F(IdProgrammingTest, ACatalogueTkTheByteCannotHoldIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    int tk;
    bool accepted;
  };
  // Written modulo 256, 300 would put 44 into the device and -5 would put 251.
  const Case cases[] = {{300, false}, {256, false}, {-5, false}, {-2, false},
                        {255, true},  {0, true},    {-1, true}};  // -1: the entry has no TK
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tk);
    // Each case rewrites the catalogue with ID 302 and the TK under test. The file is read again
    // at every lookup.
    test::writeBytes(catalogue, R"({"IDS":[{"ID":302,"TYP":"NK-2","TK":)" + std::to_string(c.tk) + "}]}");
    dialogs.infos.clear();
    view.tempFactor.reset();
    const std::size_t before = writes().size();

    const IdResult r = program("302");

    if (c.accepted) {
      EXPECT_TRUE(r.succeeded());
      // An accepted TK adds its write and read-back to the ID's four frames. -1 means the entry
      // has no TK, so only the ID is written.
      EXPECT_EQ(writes().size() - before, c.tk == kNoTk ? 4u : 6u);
      if (c.tk != kNoTk) {
        EXPECT_EQ(view.tempFactor, c.tk);
      }
      continue;
    }
    EXPECT_EQ(r.outcome, IdOutcome::BadTk);
    EXPECT_EQ(writes().size(), before) << "nothing written, the ID neither";
    EXPECT_EQ(dialogs.infos, std::vector<std::string>{"FEHLER:\nDer TK " + std::to_string(c.tk) +
                                                      " der ID 302 in der ID-Datei ist falsch!\n\n(Bereich 0-255)\n"});
    EXPECT_FALSE(view.tempFactor.has_value());
  }
}

TEST_F(IdProgrammingTest, ADeviceThatDoesNotTakeTheWriteIsReported) {
  // The simulated device ignores writes, so neither the ID's read-back nor the TK's matches.
  sim.device().faults().writesIgnored = true;
  const IdResult r = program("300");
  EXPECT_FALSE(r.idVerified);
  EXPECT_EQ(r.tkVerified, false);
  EXPECT_EQ(console.lines, (std::vector<std::string>{"Die ID wurde nicht oder falsch übertragen!!!",
                                                     "Temperatur TK wurde nicht oder falsch übertragen!!!"}));
  // The hardware ID is not shown when its write could not be verified.
  EXPECT_FALSE(view.hardwareId.has_value());
  EXPECT_EQ(view.catalogueLine, "NK-3, three channels, TK=120, 2024-03-18") << "the summary shows in either case";
}

TEST_F(IdProgrammingTest, WithoutAnAdapterEveryWriteFailsAtOnce) {
  // With the handle closed and a port ID that no adapter has, there is no adapter to write to.
  sim.link.closeProgramHandle();
  sim.link.setComPort(12345);
  const IdResult r = program("300");
  EXPECT_FALSE(r.idVerified);
  EXPECT_EQ(console.lines.front(), "Die ID wurde nicht oder falsch übertragen!!!");
}

TEST_F(IdProgrammingTest, ConnectLineLogsOnlyWhenTheIdIsUnknown) {
  // A known ID logs nothing. A catalogue that cannot be read logs the not-found line and also
  // returns it.
  EXPECT_EQ(connectCatalogueLine(catalogue, 301, console), "NK-1, single, 2024-03-18");
  EXPECT_TRUE(console.lines.empty());
  EXPECT_EQ(connectCatalogueLine(dir.file("missing.json"), 301, console), "Die ID wurde NICHT gefunden!!!");
  EXPECT_EQ(console.lines, std::vector<std::string>{"Die ID wurde NICHT gefunden!!!"});
}

TEST_F(IdProgrammingTest, ACataloguePathThatNamesNoFileIsSaidSoBeforeTheNotFoundLine) {
  const std::string folder = dir.file("folder.json");
  std::filesystem::create_directory(folder);
  // The directory problem is logged before the not-found line. This holds both for the connect
  // line and for a programming, which then writes nothing.
  const std::vector<std::string> expected{"Fehler: " + folder + " ist ein Verzeichnis, keine Datei",
                                          "Die ID wurde NICHT gefunden!!!"};
  EXPECT_EQ(connectCatalogueLine(folder, 301, console), "Die ID wurde NICHT gefunden!!!");
  EXPECT_EQ(console.lines, expected);

  console.lines.clear();
  const std::size_t before = writes().size();
  dialogs.answers.push_back(true);
  EXPECT_EQ(programIdentity(session, view, "300", folder).outcome, IdOutcome::NotInCatalogue);
  EXPECT_EQ(console.lines, expected);
  EXPECT_EQ(writes().size(), before);
}

}  // namespace
}  // namespace navk
