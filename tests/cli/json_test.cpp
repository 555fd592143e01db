// --json: one object per command on stdout, the console lines on stderr.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "cli/json_objects.h"
#include "cli/navkctl_process.h"

namespace navk::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// One run chains five commands; the catalogue option belongs to connect. Objects are checked by
// index, which only works because each command prints exactly one, in command order.
TEST(NavkctlJson, EachCommandReportsOneObjectWithItsValues) {
  TempDir dir;
  const NavkctlRun run = runNavkctl({"--simulate=fast", "--json", "connect", "--catalogue", dataFile("catalogue.json"),
                                     "read", "version", "info", "disconnect"},
                                    dir);

  // A failed run prints fewer objects, so this stops the test before the indexed reads below.
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The console lines went to stderr.
  EXPECT_THAT(run.errLines(), Contains("Mit Gerät verbunden. ID: 42"));
  EXPECT_THAT(run.errLines(), Contains("Verbindung getrennt, Gerät im Betriebsmodus !"));

  const std::vector<Json> objects = parseObjects(run);
  // Five names, five objects: index i of the names vector is the command that printed objects[i].
  ASSERT_EQ(objects.size(), 5u);
  const std::vector<std::string> names = {"connect", "read", "version", "info", "disconnect"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(text(objects[i], "command"), names[i]);
    // number takes a raw node, hence .get() on the owned Json; every command reports its own exit,
    // not the run's.
    EXPECT_EQ(number(objects[i].get(), "exit"), 0);
    EXPECT_EQ(text(objects[i], "outcome"), "ok");
  }

  const Json& connect = objects[0];
  // The catalogue given on connect's line is described in connect's own object, not in a separate
  // one.
  EXPECT_EQ(text(connect, "catalogue"), "NK-1, factory, 2024-05-01");
  EXPECT_TRUE(cJSON_IsTrue(member(connect, "catalogueFound")));

  const Json& read = objects[1];
  const cJSON* identity = member(read, "identity");
  EXPECT_EQ(number(identity, "hardwareId"), 42);
  EXPECT_EQ(number(identity, "firmwareVersion"), 23);
  EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(identity, "compatible")));
  const cJSON* parameters = member(read, "parameters");
  // cJSON_GetArraySize counts an object's members too, so this is the number of named parameters,
  // 20.
  EXPECT_EQ(cJSON_GetArraySize(parameters), 20);
  EXPECT_EQ(number(parameters, "Cycle"), 3);
  EXPECT_EQ(number(parameters, "ucSteigungMin"), 127);
  EXPECT_EQ(cJSON_GetArraySize(member(read, "block")), 28);
  const cJSON* live = member(read, "live");
  for (const char* name : {"P0", "ADC_IN", "ADCTemp", "Max0", "Max1", "Max2", "Summe", "DAC", "DACLin", "CH0Time",
                           "CH0Poti", "RefMin", "RefMax", "LevelMin", "LevelMax", "RefTemp", "SummeTK"}) {
    EXPECT_TRUE(cJSON_IsNumber(cJSON_GetObjectItemCaseSensitive(live, name))) << name;
  }
  // Q is the one live value that is a boolean, which is why it is left out of the number loop
  // above.
  EXPECT_TRUE(cJSON_IsBool(cJSON_GetObjectItemCaseSensitive(live, "Q")));

  EXPECT_EQ(text(objects[2], "command"), "version");
  // Firmware 23 meets the required 14, which matches the compatible flag checked on the read's
  // identity.
  EXPECT_EQ(number(member(objects[2], "identity"), "requiredVersion"), 14);
  EXPECT_EQ(number(objects[3].get(), "update"), 0);
}

// With the silent fault, connect fails with exit 4. Read never runs and prints nothing, so a
// single object holds the outcome and the reason.
TEST(NavkctlJson, AFailedCommandReportsItsOutcomeAndReasonAndEndsTheList) {
  TempDir dir;
  const NavkctlRun run = runNavkctl({"--simulate=fast,fault=silent", "--json", "connect", "read"}, dir);

  EXPECT_EQ(run.exitCode, 4);
  const std::vector<Json> objects = parseObjects(run);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(text(objects[0], "command"), "connect");
  EXPECT_EQ(number(objects[0].get(), "exit"), 4);
  EXPECT_EQ(text(objects[0], "outcome"), "no-answer");
  EXPECT_THAT(text(objects[0], "error"), HasSubstr("did not answer"));
  // The console line still goes to stderr even when the JSON reports the failure.
  EXPECT_THAT(run.errLines(), Contains("NICHT verbunden(1) !"));
}

// Without --yes, programming the ID is refused with exit 7. The only object names id, and connect
// leaves none.
TEST(NavkctlJson, ARefusedRunReportsTheCommandThatNeedsConfirmation) {
  TempDir dir;
  const NavkctlRun run = runNavkctl({"--simulate=fast", "--json", "connect", "id", "300", "--catalogue",
                                     dataFile("catalogue.json")},
                                    dir);

  EXPECT_EQ(run.exitCode, 7);
  const std::vector<Json> objects = parseObjects(run);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(text(objects[0], "command"), "id");
  EXPECT_EQ(text(objects[0], "outcome"), "needs-yes");
}

// adapters=0 proves that lookup opens no port.
TEST(NavkctlJson, LookupNeedsNoDeviceAndTellsAnUnknownId) {
  TempDir dir;
  const NavkctlRun found = runNavkctl(
      {"--simulate=fast,adapters=0", "--json", "lookup", "300", "--catalogue", dataFile("catalogue.json")}, dir);

  ASSERT_EQ(found.exitCode, 0) << found.err;
  std::vector<Json> objects = parseObjects(found);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(text(objects[0], "line"), "NK-3, line unit, TK=5, 2024-05-01");
  EXPECT_EQ(number(objects[0].get(), "tk"), 5);

  // Without --json, the unknown ID's German line is the only stdout line, and the exit is 8.
  const NavkctlRun unknown = runNavkctl({"lookup", "301", "--catalogue", dataFile("catalogue.json")}, dir);
  EXPECT_EQ(unknown.exitCode, 8);
  EXPECT_EQ(unknown.outLines(), std::vector<std::string>{"Die ID wurde NICHT gefunden!!!"});
}

TEST(NavkctlJson, EepromBytesAreReportedByAddressAndAWrittenByteReadsBack) {
  TempDir dir;
  const NavkctlRun run = runNavkctl(
      {"--simulate=fast", "--json", "--yes", "connect", "eeprom", "write", "30", "0x5A", "eeprom", "read", "29", "31",
       "eeprom", "dump"},
      dir);

  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<Json> objects = parseObjects(run);
  // Objects are connect, write, read and dump, so index 2 is the range read and index 3 is the
  // image.
  ASSERT_EQ(objects.size(), 4u);
  // The range read logs one line per address; the report takes them apart.
  EXPECT_THAT(run.errLines(), Contains("Adr:30 -> 0x5A (90)"));
  const cJSON* bytes = member(objects[2], "bytes");
  ASSERT_EQ(cJSON_GetArraySize(bytes), 3);
  // Address 29 was not written and reads 0xFF. Item 1 is address 30, which holds the 0x5A just
  // written.
  EXPECT_EQ(number(cJSON_GetArrayItem(bytes, 0), "address"), 29);
  EXPECT_EQ(number(cJSON_GetArrayItem(bytes, 0), "value"), 0xFF);
  EXPECT_EQ(number(cJSON_GetArrayItem(bytes, 1), "value"), 0x5A);
  // Every address of 29..31 answered, so no address is listed as missing.
  EXPECT_EQ(cJSON_GetArraySize(member(objects[2], "missing")), 0);
  // The image: the hardware ID at 200/201, the byte just written at 30.
  const cJSON* memory = member(objects[3], "memory");
  ASSERT_EQ(cJSON_GetArraySize(memory), 256);
  EXPECT_EQ(cJSON_GetArrayItem(memory, 30)->valuedouble, 0x5A);
  EXPECT_EQ(cJSON_GetArrayItem(memory, 201)->valuedouble, 42);
}

// The program memory ends at 0x3A00. The 16-byte record at 0x39F8 ends at 0x3A08, so 8 of its
// bytes lie inside and 8 lie past the end.
TEST(NavkctlJson, RecordsPastTheProgramMemoryAreToldAndListedAndTheRestIsFlashed) {
  TempDir dir;
  const std::string clean = dir.file("clean.hex");
  const std::string straddling = dir.file("straddling.hex");
  writeBytes(clean, firmwareHex(31));
  // The version mark at 0x39FE, then a record over it that runs 8 bytes past
  // the program memory: dropped, so the mark stays.
  writeBytes(straddling, hexRecord(0x0000, {0x01, 0x02}) + hexRecord(0x39FE, {31, static_cast<std::uint8_t>(~31)}) +
                             hexRecord(0x39F8, std::vector<std::uint8_t>(16, 0xA5)) + hexRecord(0, {}, 1));
  const std::string told =
      "Datensatz bei 0x39F8 ragt über das Ende des Programmspeichers hinaus und wird weder geladen noch "
      "programmiert (davon im Programmspeicher: 8 von 16 Byte)!";

  const NavkctlRun run = runNavkctl(
      {"--simulate=fast", "--json", "--yes", "hex", clean, "hex", straddling, "connect", "flash", straddling}, dir);

  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<Json> objects = parseObjects(run);
  // The objects are hex clean, hex straddling, connect and flash, so indexes 1 and 3 both describe
  // the straddling file.
  ASSERT_EQ(objects.size(), 4u);
  EXPECT_EQ(cJSON_GetArraySize(member(objects[0], "recordsPastProgramMemory")), 0);
  for (const Json* o : {&objects[1], &objects[3]}) {
    SCOPED_TRACE(text(*o, "command"));
    const cJSON* records = member(*o, "recordsPastProgramMemory");
    ASSERT_EQ(cJSON_GetArraySize(records), 1);
    const cJSON* record = cJSON_GetArrayItem(records, 0);
    EXPECT_EQ(number(record, "address"), 0x39F8);
    EXPECT_EQ(number(record, "length"), 16);
    EXPECT_EQ(number(record, "bytesInside"), 8);
  }
  // The warning is printed once by each command that loads the straddling file.
  EXPECT_EQ(std::ranges::count(run.errLines(), told), 2) << "once by hex, once by flash";
  // Flashed all the same, and the unit runs the firmware whose mark it got.
  EXPECT_EQ(text(objects[3], "transfer"), "succeeded");
  EXPECT_EQ(number(member(objects[3], "identity"), "firmwareVersion"), 31);
}

}  // namespace
}  // namespace navk::test
