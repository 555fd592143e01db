// Recorded sessions replayed through navkctl (--simulate=replay=FILE), the
// differences a replay finds, and trace-diff on recordings.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "navkctl_process.h"
#include "support/temp_dir.h"

namespace navk::test {
namespace {

const std::string kData = NAVK_TEST_DATA_DIR;
const std::string kTraces = kData + "/traces";

// The arguments a session was recorded with (scripts/record-traces.sh).
std::vector<std::string> sessionArgs(const std::string& name) {
  std::vector<std::string> args;
  for (std::string line : NavkctlRun::lines(readBytes(kTraces + "/" + name + ".args"))) {
    if (const auto at = line.find("@DATA@"); at != std::string::npos) line.replace(at, 6, kData);
    args.push_back(line);
  }
  return args;
}

NavkctlRun replay(const std::string& trace, const std::vector<std::string>& args, const TempDir& dir) {
  std::vector<std::string> all{"--simulate=replay=" + trace};
  all.insert(all.end(), args.begin(), args.end());
  return runNavkctl(all, dir);
}

// What a replay cannot repeat: watch stamps its lines with the wall clock,
// and a file is named where this checkout lies (the recording ran in the
// source folder and named it tests/data/...).
std::string comparable(std::string text) {
  static const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)");
  for (std::size_t at = text.find(kData); at != std::string::npos; at = text.find(kData, at)) {
    text.replace(at, kData.size(), "tests/data");
  }
  return std::regex_replace(text, stamp, "<time>");
}

// The recording with one line replaced (or dropped when `by` is empty);
// gives the new file's name.
std::string planted(const TempDir& dir, const std::string& session, const std::string& line, const std::string& by,
                    int& lineNumber) {
  std::string text;
  lineNumber = 0;
  int n = 0;
  for (const std::string& l : NavkctlRun::lines(readBytes(kTraces + "/" + session + ".trace"))) {
    ++n;
    if (lineNumber == 0 && l.ends_with(line)) {
      lineNumber = n;
      if (by.empty()) continue;
      text += l.substr(0, l.size() - line.size()) + by + "\n";
      continue;
    }
    text += l + "\n";
  }
  EXPECT_NE(lineNumber, 0) << line << " is not in " << session;
  const std::string path = dir.file("planted.trace");
  writeBytes(path, text);
  return path;
}

class RecordedSession : public ::testing::TestWithParam<const char*> {};

TEST_P(RecordedSession, ReplaysToTheSameStatusAndLines) {
  const std::string name = GetParam();
  TempDir dir;
  const NavkctlRun run = replay(kTraces + "/" + name + ".trace", sessionArgs(name), dir);
  EXPECT_EQ(run.exitCode, std::stoi(readBytes(kTraces + "/" + name + ".status"))) << run.err;
  EXPECT_EQ(comparable(run.out), comparable(readBytes(kTraces + "/" + name + ".out")));
  EXPECT_EQ(comparable(run.err), comparable(readBytes(kTraces + "/" + name + ".err")));
}

INSTANTIATE_TEST_SUITE_P(Library, RecordedSession,
                         ::testing::Values("connect-read-send", "flash", "id-programming", "watch", "checksum-fault"),
                         [](const auto& param) {
                           std::string n = param.param;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

struct PlantedDifference {
  const char* name;
  const char* line;  // the recorded line's end
  const char* by;    // what it becomes; empty: the line is dropped
  int lineOffset;    // where the replay parts from it, counted from that line
  const char* message;  // the replay's line after "Zeile N: "
  const char* failure;  // what the operation says
};

class PlantedDifferenceTest : public ::testing::TestWithParam<PlantedDifference> {};

TEST_P(PlantedDifferenceTest, IsReportedAtItsLineWithBothSides) {
  const PlantedDifference& p = GetParam();
  TempDir dir;
  int line = 0;
  const std::string trace = planted(dir, "connect-read-send", p.line, p.by, line);
  const NavkctlRun run = replay(trace, sessionArgs("connect-read-send"), dir);
  EXPECT_EQ(run.exitCode, 9) << run.err;
  const std::string expected =
      "Wiedergabe weicht ab in Zeile " + std::to_string(line + p.lineOffset) + ": " + p.message;
  EXPECT_NE(run.err.find(expected + "\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(p.failure), std::string::npos) << run.err;
  // Nothing after the difference pretends to have worked.
  EXPECT_EQ(run.out.find("Gerät wurde ausgelesen!"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    ConnectReadSend, PlantedDifferenceTest,
    ::testing::Values(
        PlantedDifference{"ChangedWriteByte", "WRITE 3: F0 FF EF", "WRITE 3: F0 FF EE", 0,
                          "aufgezeichnet WRITE 3: F0 FF EE, Programm WRITE 3: F0 FF EF",
                          "connect: the adapter failed while connecting"},
        // The program's purge meets the wait that followed it.
        PlantedDifference{"MissingPurge", "PURGE rx tx", "", 0, "aufgezeichnet - WAIT 50, Programm A1 PURGE rx tx",
                          "connect: the adapter failed while connecting"},
        // The short reply comes back as recorded; the program then waits
        // less than it did after the whole one.
        PlantedDifference{"ShortenedReply", "READ 5/5: 17 00 2A 0E 4F", "READ 5/4: 17 00 2A 0E", 1,
                          "aufgezeichnet WAIT 650, Programm WAIT 150",
                          "connect: the device's answer to the connect request was short: 4 of 5 bytes"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ReplayEnd, RecordedEventsTheProgramDidNotDoAreNamed) {
  TempDir dir;
  const std::string trace = dir.file("longer.trace");
  const std::string recorded = readBytes(kTraces + "/checksum-fault.trace");
  writeBytes(trace, recorded + "  99999.000 A1 OPEN handle=9\n");
  const int extraLine = static_cast<int>(NavkctlRun::lines(recorded).size()) + 1;
  const NavkctlRun run = replay(trace, sessionArgs("checksum-fault"), dir);
  EXPECT_EQ(run.exitCode, 9);
  EXPECT_NE(run.err.find("Wiedergabe unvollständig: ab Zeile " + std::to_string(extraLine) +
                         " aufgezeichnet, vom Programm nicht getan: OPEN handle=9\n"),
            std::string::npos)
      << run.err;
}

TEST(ReplayEnd, AProgramThatGoesOnAfterTheRecordingIsStopped) {
  TempDir dir;
  std::vector<std::string> args = sessionArgs("connect-read-send");
  args.insert(args.end() - 1, "version");  // one more request before the disconnect
  const NavkctlRun run = replay(kTraces + "/connect-read-send.trace", args, dir);
  EXPECT_EQ(run.exitCode, 9);
  EXPECT_NE(run.err.find("Wiedergabe weicht ab in Zeile"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Programm WRITE 3:"), std::string::npos) << run.err;
}

TEST(ReplayEnd, DifferenceIsToldInTheRunsLanguage) {
  TempDir dir;
  int line = 0;
  const std::string trace = planted(dir, "connect-read-send", "WRITE 3: F0 FF EF", "WRITE 3: F0 FF EE", line);
  std::vector<std::string> args{"--language", "en"};
  const std::vector<std::string> session = sessionArgs("connect-read-send");
  args.insert(args.end(), session.begin(), session.end());
  const NavkctlRun run = replay(trace, args, dir);
  EXPECT_NE(run.err.find("Replay differs at line " + std::to_string(line) +
                         ": recorded WRITE 3: F0 FF EE, program WRITE 3: F0 FF EF\n"),
            std::string::npos)
      << run.err;
}

TEST(ReplayOptions, ABrokenTraceIsRefusedWithItsLine) {
  TempDir dir;
  const std::string trace = dir.file("broken.trace");
  writeBytes(trace, "     0.000 A1 OPEN handle=1\n     0.001 A1 READ 5: 00\n");
  const NavkctlRun run = replay(trace, {"connect"}, dir);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find(trace + ": line 2: READ needs asked/got"), std::string::npos) << run.err;
  EXPECT_EQ(replay(dir.file("none.trace"), {"connect"}, dir).exitCode, 2);
  EXPECT_EQ(runNavkctl({"--simulate=replay=" + trace, "--trace", dir.file("t"), "connect"}, dir).exitCode, 2);
}

TEST(TraceDiff, ARecordingEqualsItselfAndAChangedWaitIsNamed) {
  TempDir dir;
  const std::string recorded = kTraces + "/connect-read-send.trace";
  NavkctlRun run = runNavkctl({"trace-diff", recorded, recorded}, dir);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(run.out.starts_with("trace-diff: equal, ")) << run.out;

  int line = 0;
  const std::string changed = planted(dir, "connect-read-send", "WAIT 650", "WAIT 700", line);
  run = runNavkctl({"trace-diff", recorded, changed}, dir);
  EXPECT_EQ(run.exitCode, 1);
  const std::string n = std::to_string(line);
  EXPECT_NE(run.out.find("WAIT beyond the tolerance\n  A " + n + ": "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" - WAIT 650\n  B " + n + ": "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" - WAIT 700\n"), std::string::npos) << run.out;
  // 50 ms allowed: the same wait passes.
  EXPECT_EQ(runNavkctl({"trace-diff", recorded, changed, "--tolerance", "50"}, dir).exitCode, 0);
  EXPECT_EQ(runNavkctl({"trace-diff", recorded, changed, "--tolerance=49"}, dir).exitCode, 1);
}

TEST(TraceDiff, ChangedBytesAndAMissingLineAreNamedWithBothLines) {
  TempDir dir;
  const std::string recorded = kTraces + "/checksum-fault.trace";
  int line = 0;
  const std::string changed = planted(dir, "checksum-fault", "WRITE 3: F0 FF EF", "WRITE 3: F0 FF EE", line);
  NavkctlRun run = runNavkctl({"trace-diff", recorded, changed}, dir);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("different details\n  A " + std::to_string(line)), std::string::npos) << run.out;

  const std::string shorter = dir.file("shorter.trace");
  const std::string text = readBytes(recorded);
  writeBytes(shorter, text.substr(0, text.rfind('\n', text.size() - 2) + 1));
  run = runNavkctl({"trace-diff", recorded, shorter}, dir);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("B has ended"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("(end of the trace)"), std::string::npos) << run.out;
}

TEST(TraceDiff, UsageAndUnreadableFilesGiveTwo) {
  TempDir dir;
  const std::string recorded = kTraces + "/checksum-fault.trace";
  const std::string broken = dir.file("broken.trace");
  writeBytes(broken, "x\n");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"trace-diff", recorded},
           {"trace-diff", recorded, recorded, recorded},
           {"trace-diff", recorded, recorded, "--tolerance", "-1"},
           {"trace-diff", recorded, recorded, "--port", "1"},
           {"trace-diff", recorded, dir.file("missing.trace")},
           {"trace-diff", recorded, broken},
           {"trace-diff", recorded, dir.path()}}) {
    const NavkctlRun run = runNavkctl(args, dir);
    EXPECT_EQ(run.exitCode, 2) << args.back() << ": " << run.out;
    EXPECT_TRUE(run.err.starts_with("navkctl: ")) << run.err;
  }
}

}  // namespace
}  // namespace navk::test
