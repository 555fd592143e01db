// Every navkctl command against the simulated unit with each fault of the
// simulator: a command exits 0 only when what it claims happened on the
// unit. A second run on the same state file shows what the unit holds
// (memory, firmware); the wire trace shows which mode it was restarted into.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "cli/command_matrix.h"
#include "cli/json_objects.h"
#include "cli/navkctl_process.h"

namespace navk::test {
namespace {

// What a fresh run finds on the unit.
struct Unit {
  int firmwareVersion = -1;
  int hardwareId = -1;
  std::vector<int> memory;  // addresses 0..255
};

// The values a successful command reported, and where the run left things.
struct Claim {
  const Json& report;  // the command's JSON object
  const Unit& unit;
  const std::string& traceFile;
  const TempDir& dir;
};

// The settings of line_settings.ini for addresses 8..27, written out by hand.
const std::vector<int> kLineSettings = {4, 65, 7, 21, 70, 33, 41, 201, 46, 211, 51, 221, 120, 121, 122, 22, 125, 61, 29, 9};

std::vector<int> numbers(const cJSON* array) {
  std::vector<int> out;
  const cJSON* item = nullptr;
  cJSON_ArrayForEach(item, array) out.push_back(static_cast<int>(item->valuedouble));
  return out;
}

std::vector<int> slice(const std::vector<int>& v, std::size_t from, std::size_t count) {
  if (v.size() < from + count) return {};
  return std::vector<int>(v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// Which mode the last restart of the run put the unit in, from the device's
// notes in the wire trace.
std::string lastRestart(const std::string& traceFile) {
  std::string mode = "none";
  for (const std::string& line : traceEvents(traceFile, "NOTE")) {
    if (line.find("restart into setup mode") != std::string::npos) mode = "setup";
    if (line.find("restart into operating mode") != std::string::npos) mode = "operating";
    if (line.find("bootloader waits") != std::string::npos) mode = "bootloader";
  }
  return mode;
}

void identityIsTheUnits(const Json& report, const Unit& unit) {
  const cJSON* identity = member(report, "identity");
  EXPECT_EQ(number(identity, "firmwareVersion"), unit.firmwareVersion);
  EXPECT_EQ(number(identity, "hardwareId"), unit.hardwareId);
}

// What each command of the table claims, checked on the unit afterwards.
using Holds = std::function<void(const Claim&)>;
const std::map<std::string, Holds>& claims() {
  static const std::map<std::string, Holds> all = {
      {"ports", [](const Claim& c) { EXPECT_FALSE(numbers(member(c.report, "ports")).empty()); }},
      {"connect",
       [](const Claim& c) {
         identityIsTheUnits(c.report, c.unit);
         EXPECT_EQ(lastRestart(c.traceFile), "setup");
       }},
      {"disconnect", [](const Claim& c) { EXPECT_EQ(lastRestart(c.traceFile), "operating"); }},
      {"read",
       [](const Claim& c) {
         identityIsTheUnits(c.report, c.unit);
         EXPECT_EQ(numbers(member(c.report, "block")), slice(c.unit.memory, 0, 28));
       }},
      {"version", [](const Claim& c) { identityIsTheUnits(c.report, c.unit); }},
      {"info", [](const Claim& c) { EXPECT_EQ(number(c.report.get(), "update"), c.unit.memory.at(255)); }},
      {"recalibrate",
       [](const Claim& c) {
         // The measured values were stored at 20..22.
         const cJSON* live = member(c.report, "live");
         EXPECT_EQ((std::vector<int>{static_cast<int>(number(live, "CH0Poti")), static_cast<int>(number(live, "CH1Poti")),
                                     static_cast<int>(number(live, "CH2Poti"))}),
                   slice(c.unit.memory, 20, 3));
       }},
      {"send", [](const Claim& c) { EXPECT_EQ(slice(c.unit.memory, 8, 20), kLineSettings); }},
      {"save", [](const Claim& c) { EXPECT_TRUE(std::filesystem::exists(c.dir.file("saved.ini"))); }},
      {"eeprom read",
       [](const Claim& c) {
         const cJSON* item = nullptr;
         int listed = 0;
         cJSON_ArrayForEach(item, member(c.report, "bytes")) {
           ++listed;
           EXPECT_EQ(number(item, "value"), c.unit.memory.at(static_cast<std::size_t>(number(item, "address"))));
         }
         EXPECT_EQ(listed, 11);
       }},
      {"eeprom write", [](const Claim& c) { EXPECT_EQ(c.unit.memory.at(30), 77); }},
      {"eeprom dump", [](const Claim& c) { EXPECT_EQ(numbers(member(c.report, "memory")), c.unit.memory); }},
      {"id",
       [](const Claim& c) {
         EXPECT_EQ(c.unit.hardwareId, 300);
         EXPECT_EQ(c.unit.memory.at(200) * 256 + c.unit.memory.at(201), 300);
         EXPECT_EQ(c.unit.memory.at(27), 5) << "the catalogue's TK";
       }},
      {"flash",
       [](const Claim& c) {
         EXPECT_EQ(c.unit.firmwareVersion, 31);
         EXPECT_EQ(lastRestart(c.traceFile), "setup") << "connected again to the new firmware";
       }},
  };
  return all;
}

Unit unitAfter(const std::string& sim, const TempDir& dir) {
  Unit unit;
  const NavkctlRun run = runNavkctl({sim, "--json", "connect", "eeprom", "dump"}, dir);
  const std::vector<Json> objects = parseObjects(run);
  if (run.exitCode != 0 || objects.size() != 2) {
    ADD_FAILURE() << "the unit does not answer a fresh run: " << run.err;
    return unit;
  }
  const cJSON* identity = member(objects[0], "identity");
  unit.firmwareVersion = static_cast<int>(number(identity, "firmwareVersion"));
  unit.hardwareId = static_cast<int>(number(identity, "hardwareId"));
  unit.memory = numbers(member(objects[1], "memory"));
  return unit;
}

class FaultMatrix : public ::testing::TestWithParam<std::string> {};

TEST_P(FaultMatrix, ACommandExitsZeroOnlyWhenWhatItClaimsHappenedOnTheUnit) {
  const std::string& fault = GetParam();
  std::string exits;  // "command=status ...", kept in the test report
  for (const MatrixCommand& command : matrixCommands()) {
    SCOPED_TRACE(command.name);
    const auto claim = claims().find(command.name);
    ASSERT_NE(claim, claims().end()) << "no claim to check for " << command.name;
    TempDir dir;
    const std::string sim = "--simulate=fast,state=" + dir.file("unit.state");
    const std::string traceFile = dir.file("wire.trace");
    std::vector<std::string> args = {sim + (fault.empty() ? "" : ",fault=" + fault), "--trace", traceFile, "--yes",
                                     "--json"};
    const std::vector<std::string> commandLine = commandArgs(command, dir);
    args.insert(args.end(), commandLine.begin(), commandLine.end());

    const NavkctlRun run = runNavkctl(args, dir);

    ASSERT_NE(run.exitCode, 1) << "no internal error: " << run.err;
    exits += std::string(exits.empty() ? "" : " ") + command.name + "=" + std::to_string(run.exitCode);
    if (run.exitCode != 0) continue;
    const std::vector<Json> objects = parseObjects(run);
    ASSERT_FALSE(objects.empty());
    const Json& report = objects.back();
    ASSERT_EQ(text(report, "command"), command.name);
    const Unit unit = unitAfter(sim, dir);
    claim->second(Claim{report, unit, traceFile, dir});
  }
  RecordProperty("exits", exits);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix, ::testing::ValuesIn(simulatorFaults()), faultTestName);

}  // namespace
}  // namespace navk::test
