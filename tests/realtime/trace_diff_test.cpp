// trace-diff on real time: a session recorded in the library against the same
// session recorded afresh on the simulated unit in real time. The two runs
// are scheduled by the system, so their stamps differ a little; the default
// tolerance must take that and still name a changed wait.
#include <gtest/gtest.h>

#include "cli/navkctl_process.h"
#include "support/temp_dir.h"

namespace navk::test {
namespace {

const std::string kData = NAVK_TEST_DATA_DIR;
const std::string kTraces = kData + "/traces";

std::string firstLine(const std::string& path) { return NavkctlRun::lines(readBytes(path)).at(0); }

TEST(TraceDiffRealTime, FreshRecordingEqualsTheLibrarysAndAChangedWaitIsNamed) {
  TempDir dir;
  const std::string session = "checksum-fault";
  const std::string fresh = dir.file("fresh.trace");
  std::vector<std::string> args{"--simulate=" + firstLine(kTraces + "/" + session + ".simulate"), "--trace", fresh};
  for (const std::string& a : NavkctlRun::lines(readBytes(kTraces + "/" + session + ".args"))) args.push_back(a);
  const NavkctlRun recorded = runNavkctl(args, dir);
  ASSERT_EQ(recorded.exitCode, std::stoi(readBytes(kTraces + "/" + session + ".status"))) << recorded.err;

  const std::string library = kTraces + "/" + session + ".trace";
  NavkctlRun diff = runNavkctl({"trace-diff", library, fresh}, dir);
  EXPECT_EQ(diff.exitCode, 0) << diff.out << diff.err;

  std::string text = readBytes(fresh);
  const std::size_t wait = text.find("WAIT 500");
  ASSERT_NE(wait, std::string::npos) << text;
  text.replace(wait, 8, "WAIT 530");
  writeBytes(fresh, text);
  diff = runNavkctl({"trace-diff", library, fresh}, dir);
  EXPECT_EQ(diff.exitCode, 1);
  EXPECT_NE(diff.out.find("WAIT beyond the tolerance\n"), std::string::npos) << diff.out;
  EXPECT_NE(diff.out.find(" - WAIT 530\n"), std::string::npos) << diff.out;
}

}  // namespace
}  // namespace navk::test
