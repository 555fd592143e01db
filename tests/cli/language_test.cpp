// navkctl's console lines are German, as the window's, whatever the
// environment asks for; --language chooses another catalogue.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "cli/navkctl_process.h"

namespace navk::test {
namespace {

using ::testing::Contains;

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

}  // namespace
}  // namespace navk::test
