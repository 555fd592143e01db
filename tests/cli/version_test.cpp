// The program version is written once, as the project version in
// CMakeLists.txt. Every form of it is made from that; this pins each form as
// the programs, their files and the package show it. (The window caption,
// "Navk-Manager V1.40", is pinned by the window's start-up test.)

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/navkctl_process.h"
#include "common/version.h"
#include "link/identity.h"
#include "settings/settings_file.h"

namespace navk::test {
namespace {

using ::testing::HasSubstr;

TEST(ProgramVersion, EveryFormIsMadeFromTheProjectVersion) {
  EXPECT_STREQ(NAVK_PROJECT_VERSION, "1.40") << "the project version, which the package takes";
  EXPECT_EQ(versionText(), "1.40");
  EXPECT_EQ(kCompatibleRequiredVersion, 14) << "a device that requires V1.4x is compatible";

  TempDir dir;
  EXPECT_EQ(runProgram(NAVK_MANAGER_PATH, {"--version"}, dir).out, "navk-manager 1.40\n");
  EXPECT_EQ(runNavkctl({"--version"}, dir).out, "navkctl 1.40\n");

  const std::string settings = dir.file("settings.ini");
  ASSERT_TRUE(saveSettingsFile(settings, "42", ParameterBlock{}, "Standardwerte"));
  EXPECT_THAT(readBytes(settings), HasSubstr("\nVersion=140\n"));

  // The catalogue headers: the template's, and the compiled German catalogue
  // the programs load and the package installs.
  EXPECT_THAT(readBytes(std::string(NAVK_BUILD_DIR) + "/po/default.pot"),
              HasSubstr("Project-Id-Version: navk-manager 1.40\\n"));
  EXPECT_THAT(readBytes(std::string(NAVK_BUILD_DIR) + "/locale/de/LC_MESSAGES/default.mo"),
              HasSubstr("Project-Id-Version: navk-manager 1.40\n"));
}

}  // namespace
}  // namespace navk::test
