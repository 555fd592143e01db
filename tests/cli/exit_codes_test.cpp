// Every failure kind ends navkctl with its own exit status and a line that
// says why; the ones found before the run starts send nothing at all.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "cli/navkctl_process.h"

namespace navk::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Placeholders in the arguments, replaced per run.
const std::string kFirmware = "@FIRMWARE";
const std::string kBrokenHex = "@BROKEN";
const std::string kMissing = "@MISSING";
const std::string kCatalogue = "@CATALOGUE";
const std::string kSettings = "@SETTINGS";
const std::string kBadTkCatalogue = "@BADTK";
const std::string kFolder = "@FOLDER";
const std::string kFifo = "@FIFO";
const std::string kLogInMissingFolder = "@LOG";

struct FailureCase {
  const char* name;
  std::vector<std::string> args;  // after --trace FILE
  int exitCode;
  std::string output;  // in stdout or stderr
  bool sendsNothing;   // refused before any byte goes out
};

const std::vector<FailureCase> kCases = {
    {"UnknownOption", {"--simulate=fast", "connect", "--colour"}, 2, "unknown option --colour", true},
    {"UnknownLanguage", {"--simulate=fast", "--language", "fr", "connect"}, 2, "unknown language 'fr' (languages: de, en)", true},
    {"RegisterWrite", {"--simulate=fast", "--yes", "eeprom", "write", "254", "1"}, 2, "ADDR must be a number from 0 to 253", true},
    {"IdOutOfRange", {"--simulate=fast", "--yes", "id", "65536", "--catalogue", kCatalogue}, 2, "0 to 65535", true},
    {"SendBeforeRead", {"--simulate=fast", "--yes", "send", kSettings}, 2, "put connect or read before it", true},
    {"BadSimulation", {"--simulate=fast,wings=2", "connect"}, 2, "wings", true},
    {"PortListedTwice", {"--simulate=fast", "--port", "5,5", "connect"}, 2, "--port names 5 twice", true},
    {"PortAllAndOne", {"--simulate=fast", "--port", "all", "--port", "5", "connect"}, 2, "--port given more than once", true},
    {"CountWithoutWatch", {"--simulate=fast", "connect", "--count", "5"}, 2, "--count belongs after watch", true},
    {"NoReads", {"--simulate=fast", "watch", "--count", "0"}, 2, "--count needs a number from 1", true},
    {"NoAdapterForStation", {"--simulate=fast,adapters=0", "--port", "all", "connect"}, 3, "no adapter found", true},
    {"LogNotWritable", {"--simulate=fast", "--log", kLogInMissingFolder, "connect"}, 6, "cannot write the log", true},
    {"NoAdapterListed", {"--simulate=fast,adapters=0", "connect"}, 3, "no adapter found", true},
    {"PortNotAttached", {"--simulate=fast", "--port", "17", "read"}, 3, "port ID 17", true},
    {"SilentDevice", {"--simulate=fast,fault=silent", "connect"}, 4, "NICHT verbunden(1) !", false},
    {"WrongChecksum", {"--simulate=fast,fault=checksum", "connect"}, 4, "NICHT verbunden(2) !", false},
    {"NoBootloader", {"--simulate=fast,fault=nohandshake", "--yes", "connect", "flash", kFirmware}, 4,
     "Fehler: Ungültige oder keine Antwort beim Verbindungsaufbau", false},
    {"IdNotWritten", {"--simulate=fast,fault=nowrite", "--yes", "connect", "id", "300", "--catalogue", kCatalogue}, 5,
     "Die ID wurde nicht oder falsch übertragen!!!", false},
    {"SettingsNotWritten", {"--simulate=fast,fault=nowrite", "--yes", "connect", "send", kSettings}, 5,
     "ucQTmin: sent 7, device holds 0", false},
    {"BlockRepeated", {"--simulate=fast,fault=verdict-ff:0", "--yes", "connect", "flash", kFirmware}, 5,
     "Programmierung fehlgeschlagen!", false},
    {"BrokenHex", {"--simulate=fast", "--yes", "connect", "flash", kBrokenHex}, 6, "ist kein gueltges Hex-File", true},
    {"MissingSettings", {"--simulate=fast", "--yes", "connect", "send", kMissing}, 6, "cannot read the settings file", true},
    {"MissingCatalogue", {"--simulate=fast", "--yes", "id", "300", "--catalogue", kMissing}, 6, "cannot read the catalogue", true},
    {"CatalogueTkOutOfRange", {"--simulate=fast", "--yes", "connect", "id", "302", "--catalogue", kBadTkCatalogue}, 6,
     "gives hardware ID 302 the TK 300, outside 0..255", true},
    // Paths that name no file of their kind, refused before a unit is
    // restarted; a FIFO or a device used to block or to fill the memory.
    {"SettingsFolder", {"--simulate=fast", "--yes", "connect", "send", kFolder}, 6, ": it is a directory", true},
    {"SettingsDevice", {"--simulate=fast", "--yes", "connect", "send", "/dev/zero"}, 6, ": it is a device", true},
    {"FirmwareFolder", {"--simulate=fast", "--yes", "connect", "flash", kFolder}, 6, "ist ein Verzeichnis, keine Datei", true},
    {"FirmwareFifo", {"--simulate=fast", "--yes", "connect", "flash", kFifo}, 6, ": it is a FIFO", true},
    {"HexFolder", {"hex", kFolder}, 6, "cannot read the firmware file", true},
    {"CatalogueFolder", {"--simulate=fast", "--yes", "connect", "id", "300", "--catalogue", kFolder}, 6,
     ": it is a directory", true},
    {"ConnectCatalogueFifo", {"--simulate=fast", "connect", "--catalogue", kFifo}, 6, ": it is a FIFO", true},
    {"LookupDevice", {"lookup", "300", "--catalogue", "/dev/zero"}, 6, "cannot read the catalogue /dev/zero: it is a device",
     true},
    {"SendWithoutYes", {"--simulate=fast", "connect", "send", kSettings}, 7, "confirm with --yes", true},
    {"FlashWithoutYes", {"--simulate=fast", "connect", "flash", kFirmware}, 7, "confirm with --yes", true},
    {"IdWithoutYes", {"--simulate=fast", "connect", "id", "300", "--catalogue", kCatalogue}, 7, "confirm with --yes", true},
    {"EepromWriteWithoutYes", {"--simulate=fast", "connect", "eeprom", "write", "30", "1"}, 7, "confirm with --yes", true},
    {"IdNotInCatalogue", {"--simulate=fast", "--yes", "connect", "id", "301", "--catalogue", kCatalogue}, 8,
     "hardware ID 301 is not in the catalogue", true},
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class NavkctlFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(NavkctlFailure, EndsWithItsExitCodeAndReason) {
  const FailureCase& c = GetParam();
  TempDir dir;
  writeBytes(dir.file("fw.hex"), firmwareHex(31));
  // The data record's checksum is one too low.
  writeBytes(dir.file("broken.hex"), ":0100000000FE\n:00000001FF\n");
  writeBytes(dir.file("badtk.json"), R"({"IDS":[{"ID":302,"TYP":"NK-2","TK":300}]})");
  std::filesystem::create_directory(dir.file("folder"));
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  const std::string trace = dir.file("wire.trace");

  std::vector<std::string> args{"--trace", trace};
  const std::map<std::string, std::string> files = {{kFirmware, dir.file("fw.hex")},
                                                     {kBrokenHex, dir.file("broken.hex")},
                                                     {kMissing, dir.file("missing")},
                                                     {kCatalogue, dataFile("catalogue.json")},
                                                     {kSettings, dataFile("line_settings.ini")},
                                                     {kBadTkCatalogue, dir.file("badtk.json")},
                                                     {kFolder, dir.file("folder")},
                                                     {kFifo, dir.file("fifo")},
                                                     {kLogInMissingFolder, dir.file("missing/station.csv")}};
  for (const std::string& a : c.args) args.push_back(files.count(a) ? files.at(a) : a);
  const NavkctlRun run = runNavkctl(args, dir);

  EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
  EXPECT_THAT(run.out + run.err, HasSubstr(c.output));
  // Not even a connect before the refused command ran. (A run refused while
  // reading its command line never builds a line, so leaves no trace.)
  if (c.sendsNothing && std::filesystem::exists(trace)) {
    EXPECT_THAT(traceEvents(trace, "WRITE"), IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, NavkctlFailure, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FailureCase>& c) { return c.param.name; });

TEST(NavkctlFailureStops, NoCommandAfterTheFailedOneRuns) {
  TempDir dir;
  const NavkctlRun run = runNavkctl({"--simulate=fast,fault=silent", "connect", "read", "disconnect"}, dir);

  EXPECT_EQ(run.exitCode, 4);
  // read would report its failure, disconnect its restart.
  EXPECT_EQ(run.outLines(), std::vector<std::string>{"NICHT verbunden(1) !"});
  EXPECT_EQ(run.errLines(),
            std::vector<std::string>{"navkctl: connect: the device did not answer the connect request"});
}

}  // namespace
}  // namespace navk::test
