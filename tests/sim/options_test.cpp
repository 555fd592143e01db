// The option string of the simulated world.

#include "sim/sim_options.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace navk::sim {
namespace {

// With no keys the parser gives one FT232R adapter, identity 23, 42 and 14, no faults, real time
// and no state file.
TEST(SimOptions, EmptyTextGivesAWorkingDemo) {
  const auto r = parseSimOptions("");
  ASSERT_TRUE(r.ok()) << r.error;
  const SimConfig& c = *r.config;
  EXPECT_EQ(c.adapters, 1);
  EXPECT_EQ(c.chip, ChipType::Ft232R);
  EXPECT_EQ(c.device.firmwareVersion, 23);
  EXPECT_EQ(c.device.hardwareId, 42);
  EXPECT_EQ(c.device.requiredManager, 14);
  EXPECT_FALSE(c.device.faults.any());
  EXPECT_FALSE(c.fast);
  EXPECT_TRUE(c.device.statePath.empty());
}

TEST(SimOptions, ReadsEveryKey) {
  // A space after a comma is skipped while a space inside a value is kept, hex works for numbers,
  // a bare key such as fast means on, and repeated fault keys add up, with + joining several
  // faults in one value.
  const auto r = parseSimOptions(
      "adapters=3, chip=ftx,port=0x10/20,foreign=1,held=2,devices=2,fw=24,hwid=0xC350,req=15,update=3,"
      "seed=18446744073709551615,state=/tmp/navk state.txt,fast,fault=checksum+short:2,fault=unplug:9");
  ASSERT_TRUE(r.ok()) << r.error;
  const SimConfig& c = *r.config;
  EXPECT_EQ(c.adapters, 3);
  EXPECT_EQ(c.chip, ChipType::FtXSeries);
  // 0x10 is read as 16, and / separates the port IDs.
  EXPECT_EQ(c.portIds, (std::vector<std::uint32_t>{16, 20}));
  EXPECT_EQ(c.foreign, 1);
  EXPECT_EQ(c.held, 2);
  EXPECT_EQ(c.devices, 2);
  EXPECT_EQ(c.device.firmwareVersion, 24);
  EXPECT_EQ(c.device.hardwareId, 50000);
  EXPECT_EQ(c.device.requiredManager, 15);
  EXPECT_EQ(c.device.updateByte, 3);
  // The largest 64-bit value is accepted; one more is refused among the error cases below.
  EXPECT_EQ(c.device.seed, UINT64_MAX);
  EXPECT_EQ(c.device.statePath, "/tmp/navk state.txt");
  EXPECT_TRUE(c.fast);
  EXPECT_TRUE(c.device.faults.checksumOff);
  EXPECT_EQ(c.device.faults.shortBy, 2);
  // unplug:N goes to the config's unplugAfterBytes, not to the device faults.
  EXPECT_EQ(c.unplugAfterBytes, 9u);
  // A leading zero is no octal prefix.
  EXPECT_EQ(parseSimOptions("fw=010").config->device.firmwareVersion, 10);
}

TEST(SimOptions, ReadsEveryFault) {
  // A verdict fault reads kind:block with an optional :times that defaults to 1, and its block may
  // be hex, so 0x10 is block 16.
  const auto r = parseSimOptions(
      "fault=silent+readpair+nowrite+nohandshake+boot-noise+verdict-ff:5:2+verdict-unknown:7+verdict-none:0x10:3");
  ASSERT_TRUE(r.ok()) << r.error;
  const DeviceFaults& f = r.config->device.faults;
  EXPECT_TRUE(f.silent);
  EXPECT_TRUE(f.bootNoise);
  EXPECT_TRUE(f.readPairDiffers);
  EXPECT_TRUE(f.writesIgnored);
  EXPECT_TRUE(f.noHandshake);
  ASSERT_EQ(f.verdicts.size(), 3u);
  EXPECT_EQ(f.verdicts[0].kind, BlockVerdictFault::Kind::Reject);
  EXPECT_EQ(f.verdicts[0].block, 5);
  EXPECT_EQ(f.verdicts[0].times, 2);
  EXPECT_EQ(f.verdicts[1].kind, BlockVerdictFault::Kind::Unknown);
  EXPECT_EQ(f.verdicts[1].times, 1);
  EXPECT_EQ(f.verdicts[2].kind, BlockVerdictFault::Kind::None);
  EXPECT_EQ(f.verdicts[2].block, 16);
  EXPECT_EQ(f.verdicts[2].times, 3);
}

// unitN.KEY gives one unit its own device settings and faults; the plain keys
// still reach every unit, and the plain state= and unplug: only the first.
TEST(SimOptions, UnitKeysOverrideTheSharedOnesForThatUnitAlone) {
  // Shared faults and hwid reach every unit, while the shared state and unplug go to unit 1 alone;
  // units 2 and 3 add their own, and unit 4 overrides identity values.
  const auto r = parseSimOptions(
      "adapters=4,fault=checksum,state=first.state,fault=unplug:9,unit2.fault=silent,unit2.fw=31,"
      "unit3.state=third.state,unit3.fault=unplug:40,unit4.hwid=300,unit4.req=15,unit4.update=2,hwid=7");
  ASSERT_TRUE(r.ok()) << r.error;
  const SimConfig& c = *r.config;
  // unitSetup counts from 0 while unit keys count from 1, so unit2 is index 1; seeds grow by one
  // per unit, which puts unit 4 three above unit 1.
  const UnitSetup u1 = unitSetup(c, 0), u2 = unitSetup(c, 1), u3 = unitSetup(c, 2), u4 = unitSetup(c, 3);

  EXPECT_EQ(u1.device.statePath, "first.state");
  EXPECT_EQ(u1.unplugAfterBytes, 9u);
  EXPECT_FALSE(u1.device.faults.silent);
  EXPECT_EQ(u1.device.hardwareId, 7);  // given after the unit keys, still for every unit

  EXPECT_TRUE(u2.device.faults.silent);
  EXPECT_TRUE(u2.device.faults.checksumOff);  // unit faults add to the shared ones
  EXPECT_EQ(u2.device.firmwareVersion, 31);
  EXPECT_EQ(u2.device.statePath, "");
  // A unit with no unplug of its own has no byte limit at all.
  EXPECT_EQ(u2.unplugAfterBytes, std::nullopt);

  EXPECT_EQ(u3.device.statePath, "third.state");
  EXPECT_EQ(u3.unplugAfterBytes, 40u);
  EXPECT_FALSE(u3.device.faults.silent);

  EXPECT_EQ(u4.device.hardwareId, 300);
  EXPECT_EQ(u4.device.requiredManager, 15);
  EXPECT_EQ(u4.device.updateByte, 2);
  // Unit 4 keeps the default firmware 23 because only its hwid, req and update keys were given.
  EXPECT_EQ(u4.device.firmwareVersion, 23);

  // Each device measures its own scene.
  EXPECT_EQ(u1.device.seed + 3, u4.device.seed);
}

TEST(SimOptions, PortListAloneSetsTheAdapterCount) {
  // Three port IDs without an adapters key make three adapters.
  const auto r = parseSimOptions("port=1/2/3");
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.config->adapters, 3);
}

// Each message is searched for a fragment, so it may say more than the fragment; among the cases,
// a missing =, a sign, a bare 0x or a space in a number all give a bad value, and unit numbers run
// from 1 up to the device count.
TEST(SimOptions, RefusesWithAMessageThatNamesTheProblem) {
  struct Case {
    const char* text;
    const char* mentions;
  };
  const Case cases[] = {
      {"colour=red", "unknown simulation option 'colour'"},
      {"hwid=65536", "bad value '65536' for 'hwid'"},
      {"hwid=-1", "bad value '-1' for 'hwid'"},
      {"hwid=+1", "bad value '+1' for 'hwid'"},
      {"hwid=0x 1", "bad value '0x 1' for 'hwid'"},
      {"fw=0x", "bad value '0x' for 'fw'"},
      {"fw=0x-1", "bad value '0x-1' for 'fw'"},
      {"fw=abc", "bad value 'abc' for 'fw'"},
      {"fw=", "bad value '' for 'fw'"},
      {"fw", "bad value '' for 'fw'"},
      {"adapters=101", "for 'adapters'"},
      {"seed=18446744073709551616", "for 'seed'"},
      {"chip=ft2232", "ft232r or ftx"},
      {"fast=maybe", "for 'fast'"},
      {"port=12/x", "for 'port'"},
      {"adapters=1,port=1/2", "'port' lists 2 IDs for 1 adapters"},
      {"adapters=1,devices=2", "only 1 adapters"},
      {"state=", "for 'state'"},
      {"fault=", "for 'fault'"},
      {"fault=smoke", "unknown fault 'smoke'"},
      {"fault=checksum++silent", "for 'fault'"},
      {"fault=short", "unknown fault 'short'"},
      {"fault=short:0", "bad value 'short:0'"},
      {"fault=silent:1", "unknown fault 'silent:1'"},
      {"fault=verdict-ff:65535", "bad value 'verdict-ff:65535'"},
      {"fault=verdict-ff:1:0", "bad value 'verdict-ff:1:0'"},
      {"adapters=2,unit3.fault=silent", "'unit3.fault': there are only 2 devices"},
      {"adapters=2,devices=1,unit2.fw=30", "'unit2.fw': there are only 1 devices"},
      {"adapters=2,unit0.fw=30", "unknown simulation option 'unit0.fw'"},
      {"adapters=2,unit2.seed=5", "unknown simulation option 'unit2.seed'"},
      {"adapters=2,unit2=5", "unknown simulation option 'unit2'"},
      {"adapters=2,unit2.fw=300", "unit 2: bad value '300' for 'fw'"},
      {"adapters=2,unit2.fault=smoke", "unit 2: unknown fault 'smoke'"},
      {"adapters=2,state=a.state,unit2.state=a.state", "units 1 and 2 both keep their state in a.state"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each text is parsed on its own, so no case depends on another.
    const auto r = parseSimOptions(c.text);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
  }
}

// Two units that keep their state in one file would overwrite each other's
// memory: refused by the file's identity, whatever names lead to it.
TEST(SimOptions, TwoUnitsWithOneStateFileAreRefusedWhateverItsNames) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  const std::string made = dir.file("a.state");
  // a.state must exist so the symbolic link and the hard link to it can be made.
  test::writeBytes(made, "");
  const std::string notYet = dir.file("new.state");
  fs::create_directory(dir.path() / "sub");
  fs::create_symlink(made, dir.path() / "link.state");
  fs::create_hard_link(made, dir.path() / "hard.state");
  // A directory link to the folder itself, so folder-link/a.state reaches a.state by another path.
  fs::create_directory_symlink(dir.path(), dir.path() / "folder-link");
  // A relative link to new.state, which does not exist yet.
  fs::create_symlink("new.state", dir.path() / "to-new.state");
  struct Case {
    std::string first;
    std::string second;
    bool refused;
  };
  // Refused pairs reach one file through the same name, ./, .., a file link, a hard link or a
  // folder link, and a file that does not exist yet counts by where its name or link leads;
  // sub/a.state is another file.
  const Case cases[] = {
      {made, made, true},
      {made, dir.file("./a.state"), true},
      {made, dir.file("sub/../a.state"), true},
      {made, dir.file("link.state"), true},
      {made, dir.file("hard.state"), true},
      {made, dir.file("folder-link/a.state"), true},
      {notYet, dir.file("sub/../new.state"), true},   // made by the first save
      {notYet, dir.file("to-new.state"), true},       // a link to it
      {made, notYet, false},
      {dir.file("sub/a.state"), made, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " and " + c.second);
    // Units 1 and 3 of three, with unit 2 having no state file.
    const auto r = parseSimOptions("adapters=3,unit1.state=" + c.first + ",unit3.state=" + c.second);
    EXPECT_EQ(r.ok(), !c.refused) << r.error;
    if (c.refused) {
      // The error names the first unit's path as it was written.
      EXPECT_NE(r.error.find("units 1 and 3 both keep their state in " + c.first), std::string::npos) << r.error;
    }
  }
}

// The fast option picks the clock type: fast gives a VirtualClock, fast=off a RealClock, each
// checked with dynamic_cast on the returned pointer.
TEST(SimOptions, FastRunsOnVirtualTime) {
  auto fast = makeSimClock(*parseSimOptions("fast").config);
  EXPECT_NE(dynamic_cast<VirtualClock*>(fast.get()), nullptr);
  auto real = makeSimClock(*parseSimOptions("fast=off").config);
  EXPECT_NE(dynamic_cast<RealClock*>(real.get()), nullptr);
}

}  // namespace
}  // namespace navk::sim
