// --log FILE: one line per unit and run, appended; CSV with its header once,
// or JSON lines; safe when several runs write one log.

#include <cjson/cJSON.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "cli/navkctl_child.h"
#include "cli/navkctl_process.h"
#include "sim/sim_options.h"

namespace navk::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string kHeader = "time,port,hardwareId,type,firmwareBefore,firmwareAfter,commands,result,exit,seconds";

// Fields of a CSV line, with quoted fields as RFC 4180 writes them.
std::vector<std::string> csvFields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

TEST(NavkctlLog, ASingleRunPrintsWhatItAlwaysPrintedAndAppendsOneLine) {
  TempDir dir;
  const std::string log = dir.file("station.csv");
  const NavkctlRun plain = runNavkctl({"--simulate=fast", "connect", "version"}, dir);
  const NavkctlRun logged = runNavkctl({"--simulate=fast", "--log", log, "connect", "version"}, dir);
  const NavkctlRun again = runNavkctl({"--simulate=fast,fault=silent", "--log", log, "connect", "version"}, dir);

  EXPECT_EQ(logged.exitCode, 0);
  EXPECT_EQ(logged.out, plain.out);
  EXPECT_EQ(logged.err, plain.err);
  EXPECT_EQ(again.exitCode, 4);

  const std::vector<std::string> lines = NavkctlRun::lines(readBytes(log));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], kHeader);  // once, for the new file
  const std::string port = std::to_string(sim::defaultPortId(0));
  const std::vector<std::string> ok = csvFields(lines[1]);
  ASSERT_EQ(ok.size(), 10u);
  EXPECT_THAT(ok[0], ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}[-+][0-9]{2}:[0-9]{2}"));
  EXPECT_EQ(std::vector<std::string>(ok.begin() + 1, ok.end() - 1),
            (std::vector<std::string>{port, "42", "", "V2.3", "V2.3", "connect version", "ok", "0"}));
  const std::vector<std::string> failed = csvFields(lines[2]);
  ASSERT_EQ(failed.size(), 10u);
  EXPECT_EQ(std::vector<std::string>(failed.begin() + 1, failed.end() - 1),
            (std::vector<std::string>{port, "", "", "", "", "connect version", "no-answer", "4"}));
}

TEST(NavkctlLog, AJsonlNameGivesJsonLinesAndOddFileNamesStayOneField) {
  TempDir dir;
  const std::string settings = dir.file("line, \"v2\".ini");
  writeBytes(settings, readBytes(dataFile("line_settings.ini")));
  const std::string csv = dir.file("station.csv");
  const std::string jsonl = dir.file("station.jsonl");
  for (const std::string& log : {csv, jsonl}) {
    const NavkctlRun run = runNavkctl({"--simulate=fast", "--yes", "--log", log, "connect", "--catalogue",
                                       dataFile("catalogue.json"), "send", settings},
                                      dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  const std::string commands = "connect --catalogue " + dataFile("catalogue.json") + " send " + settings;

  const std::vector<std::string> csvLines = NavkctlRun::lines(readBytes(csv));
  ASSERT_EQ(csvLines.size(), 2u);
  const std::vector<std::string> f = csvFields(csvLines[1]);
  ASSERT_EQ(f.size(), 10u) << csvLines[1];
  EXPECT_EQ(f[3], "NK-1");  // the catalogue's type of ID 42
  EXPECT_EQ(f[6], commands);

  const std::vector<std::string> jsonLines = NavkctlRun::lines(readBytes(jsonl));
  ASSERT_EQ(jsonLines.size(), 1u);  // no header
  std::unique_ptr<cJSON, decltype(&cJSON_Delete)> o(cJSON_Parse(jsonLines[0].c_str()), cJSON_Delete);
  ASSERT_TRUE(o) << jsonLines[0];
  const auto text = [&](const char* key) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(o.get(), key);
    return cJSON_IsString(item) ? std::string(item->valuestring) : std::string("?");
  };
  const auto number = [&](const char* key) { return cJSON_GetObjectItemCaseSensitive(o.get(), key)->valuedouble; };
  EXPECT_EQ(number("port"), sim::defaultPortId(0));
  EXPECT_EQ(number("hardwareId"), 42);
  EXPECT_EQ(text("type"), "NK-1");
  EXPECT_EQ(text("firmwareBefore"), "V2.3");
  EXPECT_EQ(text("firmwareAfter"), "V2.3");
  EXPECT_EQ(text("commands"), commands);
  EXPECT_EQ(text("result"), "ok");
  EXPECT_EQ(number("exit"), 0);
  EXPECT_GT(number("seconds"), 3.0);
}

// The file's text so far; empty while it does not exist.
std::string textSoFar(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Another program holds the log: the run waits with its line until it may
// write, then writes it whole, with the header the empty file needs.
TEST(NavkctlLog, ARunWaitsForTheLockOnTheLog) {
  TempDir dir;
  const std::string log = dir.file("station.csv");
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);

  NavkctlRun run;
  std::thread navkctl([&] { run = runNavkctl({"--simulate=fast", "--log", log, "connect"}, dir); });
  // The run has printed its last line when it reaches the log.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (textSoFar(dir.file("navkctl.out")).find("kompatibel") == std::string::npos &&
         std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(readBytes(log), "");  // still waiting
  flock(fd, LOCK_UN);
  ::close(fd);
  navkctl.join();

  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = NavkctlRun::lines(readBytes(log));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], kHeader);
  EXPECT_THAT(lines[1], HasSubstr(",connect,ok,0,"));
}

// Two stations of four units each write one new log at the same time: one
// header, eight whole lines.
TEST(NavkctlLog, ConcurrentStationsShareOneLog) {
  TempDir dir;
  const std::string log = dir.file("station.csv");
  TempDir second;
  std::vector<std::thread> runs;
  std::vector<int> codes(2, -1);
  for (int i = 0; i < 2; ++i) {
    runs.emplace_back([&, i] {
      codes[static_cast<std::size_t>(i)] =
          runNavkctl({"--simulate=fast,adapters=4", "--port", "all", "--log", log, "connect", "read"},
                     i == 0 ? dir : second)
              .exitCode;
    });
  }
  for (std::thread& t : runs) t.join();

  EXPECT_EQ(codes, (std::vector<int>{0, 0}));
  const std::vector<std::string> lines = NavkctlRun::lines(readBytes(log));
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], kHeader);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(csvFields(lines[i]).size(), 10u) << lines[i];
    EXPECT_THAT(lines[i], HasSubstr(",connect read,ok,0,"));
  }
}

// A log that is no regular file is refused at once, before a trace file is
// made or anything is sent; a FIFO's open used to wait for a reader for ever.
TEST(NavkctlLog, ALogThatIsNoRegularFileIsRefusedAtOnceAndLeavesNoTrace) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo.csv").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.file("folder.csv"));
  const std::pair<std::string, std::string> cases[] = {
      {dir.file("fifo.csv"), "it is a FIFO"},
      {"/dev/null", "it is a device"},
      {dir.file("folder.csv"), "it is a directory"},
  };
  for (const auto& [log, what] : cases) {
    SCOPED_TRACE(log);
    const std::string trace = dir.file("wire.trace");
    NavkctlChild navkctl({"--simulate=fast", "--log", log, "--trace", trace, "connect"}, dir);

    const std::optional<NavkctlChild::End> end = navkctl.finish(std::chrono::seconds(1));
    ASSERT_TRUE(end) << "not refused within a second";
    EXPECT_TRUE(end->exited);
    EXPECT_EQ(end->status, 6);
    EXPECT_EQ(navkctl.err(), "navkctl: cannot write the log " + log + ": " + what + "\n");
    EXPECT_EQ(navkctl.out(), "");
    EXPECT_FALSE(std::filesystem::exists(trace));
  }
}

// A run refused before any unit starts leaves no new, empty log behind.
TEST(NavkctlLog, ARefusedRunMakesNoLog) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  const Case cases[] = {
      {{"--simulate=fast,wings=2", "connect"}, 2},
      {{"--simulate=fast,adapters=0", "--port", "all", "connect"}, 3},
      {{"--simulate=fast", "--trace", "/nonexistent/wire.trace", "connect"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exitCode);
    TempDir dir;
    const std::string log = dir.file("station.csv");
    std::vector<std::string> args{"--log", log};
    args.insert(args.end(), c.args.begin(), c.args.end());

    EXPECT_EQ(runNavkctl(args, dir).exitCode, c.exitCode);
    EXPECT_FALSE(std::filesystem::exists(log));
  }
}

// A unit's line that cannot be written is said on stderr and makes the run
// end with 6, but never hides a device's verdict: that status wins, and the
// summary shows each unit's own result. The log's folder goes away after
// the run has checked it (the trace files are made after that check), so
// the line written at the end fails.
TEST(NavkctlLog, ALostLogLineNeverHidesTheDevicesVerdict) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> results;  // the summary's, in port order; none for a plain run
  };
  const std::string station2 = "--simulate=adapters=2";
  const Case cases[] = {
      {"plain, unit ok", {"--simulate"}, 6, {}},
      {"plain, unit silent", {"--simulate=fault=silent"}, 4, {}},
      {"station, units ok", {station2, "--port", "all"}, 6, {"ok", "ok"}},
      {"station, second unit silent", {station2 + ",unit2.fault=silent", "--port", "all"}, 4, {"ok", "no-answer"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::create_directory(dir.file("logs"));
    const std::string log = dir.file("logs/station.csv");
    std::vector<std::string> args = c.args;
    const std::string trace = dir.file("wire.trace");
    args.insert(args.end(), {"--log", log, "--trace", trace, "connect"});
    NavkctlChild navkctl(args, dir);
    const std::string firstTrace = c.results.empty() ? trace : dir.file("wire-" + std::to_string(sim::defaultPortId(0)) + ".trace");
    ASSERT_TRUE(navkctl.waitFor([&](const std::string&, const std::string&) {
      return std::filesystem::exists(firstTrace);
    }));
    std::filesystem::remove_all(dir.file("logs"));

    const std::optional<NavkctlChild::End> end = navkctl.finish();
    ASSERT_TRUE(end && end->exited);
    EXPECT_EQ(end->status, c.exitCode) << navkctl.err();
    EXPECT_THAT(navkctl.err(), HasSubstr("navkctl: cannot write the log " + log + ": "));
    std::vector<std::string> results;
    bool inTable = false;
    for (const std::string& line : NavkctlRun::lines(navkctl.out())) {
      if (inTable) {
        std::istringstream words(line);
        std::string port, id, firmware, result;
        words >> port >> id >> firmware >> result;
        results.push_back(result);
      }
      inTable = inTable || line.rfind("port ", 0) == 0;
    }
    EXPECT_EQ(results, c.results);
  }
}

}  // namespace
}  // namespace navk::test
