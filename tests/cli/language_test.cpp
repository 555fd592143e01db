// navkctl's console lines are German, as the window's, whatever the
// environment asks for; --language chooses another catalogue.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "cli/navkctl_limited.h"
#include "cli/navkctl_process.h"

namespace navk::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// The environment of an English-speaking session, restored afterwards.
class EnglishSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* v = std::getenv("LANGUAGE")) saved_ = v;
    setenv("LANGUAGE", "en", 1);
  }
  void TearDown() override {
    if (saved_) {
      setenv("LANGUAGE", saved_->c_str(), 1);
    } else {
      unsetenv("LANGUAGE");
    }
  }
  TempDir dir;

 private:
  std::optional<std::string> saved_;
};

TEST_F(EnglishSession, OnlyTheLanguageOptionChangesTheConsoleLines) {
  struct Case {
    std::vector<std::string> language;
    std::string connected;
    std::string portsHeading;
  };
  const Case cases[] = {
      {{}, "Mit Gerät verbunden. ID: 42", "------ Suche Ports ------"},
      {{"--language", "de"}, "Mit Gerät verbunden. ID: 42", "------ Suche Ports ------"},
      {{"--language", "en"}, "Connected to the device. ID: 42", "------ Searching ports ------"},
      {{"--language=en"}, "Connected to the device. ID: 42", "------ Searching ports ------"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--simulate=fast"};
    args.insert(args.end(), c.language.begin(), c.language.end());
    args.insert(args.end(), {"ports", "connect"});
    const NavkctlRun run = runNavkctl(args, dir);
    const std::string label = c.language.empty() ? "no option" : c.language.back();
    EXPECT_EQ(run.exitCode, 0) << label << "\n" << run.err;
    EXPECT_THAT(run.outLines(), Contains(c.portsHeading)) << label << "\n" << run.out;
    EXPECT_THAT(run.outLines(), Contains(c.connected)) << label << "\n" << run.out;
  }
}

// English says "1 port found:" but "2 ports found:"; German keeps its one
// wording for every count.
TEST_F(EnglishSession, TheCountOfPortsTakesTheLanguagesPluralForm) {
  struct Case {
    std::string language;
    int adapters;
    std::string line;
  };
  const Case cases[] = {
      {"en", 0, "0 ports found:"},         {"en", 1, "1 port found:"},         {"en", 2, "2 ports found:"},
      {"de", 0, "0 Ports gefunden:"}, {"de", 1, "1 Ports gefunden:"}, {"de", 2, "2 Ports gefunden:"},
  };
  for (const Case& c : cases) {
    const NavkctlRun run =
        runNavkctl({"--simulate=fast,adapters=" + std::to_string(c.adapters), "--language", c.language, "ports"}, dir);
    EXPECT_THAT(run.outLines(), Contains(c.line)) << c.language << " " << c.adapters << "\n" << run.out;
  }
}

// The C library's own error texts come in the run's language, with every
// letter intact: here why a log that has grown past the limit of file size
// cannot take the run's line.
TEST(NavkctlLanguage, SystemErrorTextsKeepTheirLetters) {
  struct Case {
    std::vector<std::string> language;
    std::string reason;
  };
  const Case cases[] = {
      {{}, "Die Datei ist zu groß"},
      {{"--language", "en"}, "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    TempDir dir;
    const std::string log = dir.file("station.csv");
    std::string full = "time,port,hardwareId,type,firmwareBefore,firmwareAfter,commands,result,exit,seconds\n";
    while (full.size() < 8192) full += "2025-03-14T09:26:53.589+01:00,,,,,,lookup 300,ok,0,0.000\n";
    writeBytes(log, full);
    std::vector<std::string> args = c.language;
    args.insert(args.end(), {"--log", log, "lookup", "300", "--catalogue", dataFile("catalogue.json")});
    const NavkctlRun run = runNavkctlLimited(RLIMIT_FSIZE, 4096, 4096, args, dir);
    EXPECT_THAT(run.err, HasSubstr(log + ": " + c.reason));
  }
}

}  // namespace
}  // namespace navk::test
