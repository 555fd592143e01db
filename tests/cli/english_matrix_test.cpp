// Every navkctl command in English against each fault of the simulated unit:
// nothing it prints (console lines, verbose dumps, its own messages, JSON)
// holds a German text of the program. The German texts are taken from the
// catalogue the build merged, so a text added later is checked as well, and
// so is one that lost its marking for translation (it stays there as
// obsolete).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_matrix.h"
#include "cli/navkctl_process.h"
#include "support/catalogue_texts.h"

namespace navk::test {
namespace {

const GermanTexts& germanTexts() {
  static const GermanTexts texts(readPoCatalogue(std::string(NAVK_MERGED_CATALOGUE_DIR) + "/en.po"));
  return texts;
}

// Cases the table of every command does not give: the commands that need no
// unit, and the other ways a command ends (an ID not in the catalogue, a
// firmware that asks for another manager version, files that are refused).
struct Case {
  const char* name;
  std::vector<std::string> args;  // @-words as in the table, and @UNREADABLE and @BROKEN_HEX
  std::string simOptions;         // added to the simulator's options
};

std::vector<Case> allCases() {
  std::vector<Case> cases;
  for (const MatrixCommand& c : matrixCommands()) cases.push_back({c.name, c.args, ""});
  const std::vector<Case> more = {
      {"watch", {"connect", "watch", "--interval", "0", "--count", "2"}, ""},
      {"lookup", {"lookup", "300", "--catalogue", "@CATALOGUE"}, ""},
      {"lookup of an unknown ID", {"lookup", "7", "--catalogue", "@CATALOGUE"}, ""},
      {"connect with an unknown ID", {"connect", "--catalogue", "@CATALOGUE"}, "hwid=7"},
      {"version asking for another manager", {"connect", "version"}, "req=15"},
      {"hex", {"hex", "@FIRMWARE", "--bin", "@SAVED"}, ""},
      {"hex of a broken file", {"hex", "@BROKEN_HEX"}, ""},
      {"send of a file that is a folder", {"connect", "send", "@UNREADABLE"}, ""},
      {"help", {"--help"}, ""},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  return cases;
}

// The run's output with the paths it names put aside: the names of the
// test's folders are no language's.
std::string withoutPaths(std::string text, const TempDir& dir) {
  for (const std::string& path : {dir.path().string(), std::string(NAVK_TEST_DATA_DIR)}) {
    for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at)) text.replace(at, path.size(), "<path>");
  }
  return text;
}

// The first line of text that holds a German text, with the text; empty
// when none does.
std::string germanLine(const std::string& text) {
  for (const std::string& line : NavkctlRun::lines(text)) {
    const std::string found = germanTexts().findIn(line);
    if (!found.empty()) return "\"" + found + "\" in: " + line;
  }
  return {};
}

NavkctlRun runCase(const Case& c, const std::string& fault, const std::string& language,
                   const std::vector<std::string>& modeOptions, const TempDir& dir) {
  writeBytes(dir.file("broken.hex"), ":10000000ZZ\n");
  std::string sim = "--simulate=fast";
  if (!c.simOptions.empty()) sim += "," + c.simOptions;
  if (!fault.empty()) sim += ",fault=" + fault;
  std::vector<std::string> args = {sim, "--language", language, "--yes"};
  args.insert(args.end(), modeOptions.begin(), modeOptions.end());
  MatrixCommand command{c.name, {}};
  for (const std::string& a : c.args) {
    command.args.push_back(a == "@BROKEN_HEX" ? dir.file("broken.hex") : a == "@UNREADABLE" ? dir.path().string() : a);
  }
  const std::vector<std::string> commandLine = commandArgs(command, dir);
  args.insert(args.end(), commandLine.begin(), commandLine.end());
  return runNavkctl(args, dir);
}

// Plain output with the byte dumps, and the JSON output.
const std::vector<std::vector<std::string>> kModes = {{"--verbose"}, {"--json"}};

class EnglishMatrix : public ::testing::TestWithParam<std::string> {};

TEST_P(EnglishMatrix, NoCommandPrintsAGermanText) {
  ASSERT_GT(germanTexts().size(), 0u) << "no catalogue in " << NAVK_MERGED_CATALOGUE_DIR;
  for (const Case& c : allCases()) {
    for (const std::vector<std::string>& mode : kModes) {
      SCOPED_TRACE(std::string(c.name) + " " + mode.front());
      TempDir dir;
      const NavkctlRun run = runCase(c, GetParam(), "en", mode, dir);
      EXPECT_NE(run.exitCode, 1) << run.err;
      EXPECT_EQ(germanLine(withoutPaths(run.out, dir)), "");
      EXPECT_EQ(germanLine(withoutPaths(run.err, dir)), "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, EnglishMatrix, ::testing::ValuesIn(simulatorFaults()), faultTestName);

// The search finds what it looks for: in German, the console lines (plain
// output) and the catalogue line (JSON output) of a connect that does not
// find its ID show German texts on stdout.
TEST(EnglishMatrixSearch, FindsTheGermanTextsOfAGermanRun) {
  const Case c{"connect with an unknown ID", {"connect", "--catalogue", "@CATALOGUE"}, "hwid=7"};
  for (const std::vector<std::string>& mode : kModes) {
    SCOPED_TRACE(mode.front());
    TempDir dir;
    const NavkctlRun german = runCase(c, "", "de", mode, dir);
    ASSERT_EQ(german.exitCode, 0) << german.err;
    EXPECT_NE(germanLine(withoutPaths(german.out, dir)), "") << german.out;
    const NavkctlRun english = runCase(c, "", "en", mode, dir);
    ASSERT_EQ(english.exitCode, 0) << english.err;
    EXPECT_EQ(germanLine(withoutPaths(english.out, dir)), "");
  }
}

}  // namespace
}  // namespace navk::test
