#include "app/program_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace navk::app {
namespace {

ParsedOptions parse(std::vector<std::string> args) {
  args.insert(args.begin(), "navk-manager");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return parseProgramOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(ProgramOptions, TheLanguageIsOneThatHasACatalogue) {
  struct Case {
    std::vector<std::string> args;
    std::string language;  // when accepted
    std::string error;     // when refused
  };
  const Case cases[] = {
      {{}, "", ""},
      {{"--language", "en"}, "en", ""},
      {{"--language=de", "--simulate"}, "de", ""},
      {{"--language", "fr"}, "", "unknown language 'fr' (languages: de, en)"},
      {{"--language="}, "", "unknown language '' (languages: de, en)"},
      {{"--language"}, "", "--language needs a language code"},
      {{"--language", "EN"}, "", "unknown language 'EN' (languages: de, en)"},
  };
  for (const Case& c : cases) {
    const std::string label = c.args.empty() ? "(none)" : c.args.back();
    const ParsedOptions parsed = parse(c.args);
    EXPECT_EQ(parsed.error, c.error) << label;
    if (c.error.empty()) {
      ASSERT_TRUE(parsed.options) << label;
      EXPECT_EQ(parsed.options->language, c.language) << label;
    } else {
      EXPECT_FALSE(parsed.options) << label;
    }
  }
}

}  // namespace
}  // namespace navk::app
