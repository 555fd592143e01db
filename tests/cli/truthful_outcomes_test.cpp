// navkctl reports success only for what happened on the device, and says
// what went wrong when it did not.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/json_objects.h"
#include "cli/navkctl_process.h"

namespace navk::test {
namespace {

using ::testing::Contains;
using ::testing::Not;

// Bytes the program writes for `connect` (connect, read-all and version
// requests), then for `flash` of firmwareHex() up to its end command: the
// update-mode request, the handshake and 232 blocks of 67 bytes.
constexpr int kConnectBytes = 3 * 3;
constexpr int kFlashBytesBeforeEnd = 3 + 1 + 232 * 67;

TEST(NavkctlTruth, AFlashWhoseEndCommandWasCutFailsAndTheUnitStaysInItsBootloader) {
  TempDir dir;
  const std::string firmware = dir.file("fw31.hex");
  writeBytes(firmware, firmwareHex(31));
  const std::string sim = "--simulate=fast,state=" + dir.file("unit.state");
  const std::string cut = ",fault=unplug:" + std::to_string(kConnectBytes + kFlashBytesBeforeEnd + 1);

  const NavkctlRun run = runNavkctl({sim + cut, "--yes", "--json", "connect", "flash", firmware}, dir);

  EXPECT_EQ(run.exitCode, 4) << run.err;
  EXPECT_THAT(run.errLines(), Contains("Programmierung fehlgeschlagen!"));
  EXPECT_THAT(run.errLines(), Not(Contains("Programmierung erfolgreich!")));
  const std::vector<Json> objects = parseObjects(run);
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(text(objects[1], "transfer"), "end-command-failed");
  EXPECT_EQ(text(objects[1], "outcome"), "no-answer");

  // The unit starts its bootloader, which does not answer a connect.
  const NavkctlRun again = runNavkctl({sim, "connect"}, dir);
  EXPECT_EQ(again.exitCode, 4);
  EXPECT_THAT(again.outLines(), Contains("NICHT verbunden(1) !"));
}

}  // namespace
}  // namespace navk::test
