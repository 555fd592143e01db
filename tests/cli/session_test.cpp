// navkctl end to end against the simulated device: the production-line run
// and what the device keeps of it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "cli/navkctl_process.h"

namespace navk::test {
namespace {

using ::testing::Contains;

// The parameter lines a read prints after the line settings were sent: the
// settings file's own key=value lines, except the non-parameter keys.
std::vector<std::string> lineSettingsParameters() {
  std::vector<std::string> lines;
  for (const std::string& line : NavkctlRun::lines(readBytes(dataFile("line_settings.ini")))) {
    if (line.empty() || line[0] == ';' || line[0] == '[') continue;
    if (line.rfind("HWID=", 0) == 0 || line.rfind("Version=", 0) == 0 || line.rfind("Legend=", 0) == 0) continue;
    lines.push_back(line);
  }
  return lines;
}

// Index of the first line equal to `line` at or after `from`; fails if none.
std::size_t indexOf(const std::vector<std::string>& lines, const std::string& line, std::size_t from = 0) {
  const auto it = std::find(lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())), lines.end(), line);
  EXPECT_NE(it, lines.end()) << "missing after line " << from << ": " << line;
  return static_cast<std::size_t>(it - lines.begin());
}

TEST(NavkctlSession, ProductionRunFlashesProgramsSendsAndTheUnitKeepsItAfterARestart) {
  TempDir dir;
  const std::string firmware = dir.file("fw31.hex");
  writeBytes(firmware, firmwareHex(31));
  const std::string sim = "--simulate=fast,state=" + dir.file("unit.state");

  const NavkctlRun run = runNavkctl({sim, "--yes", "connect", "flash", firmware, "id", "300", "--catalogue",
                                     dataFile("catalogue.json"), "send", dataFile("line_settings.ini"), "read",
                                     "disconnect"},
                                    dir);

  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> out = run.outLines();
  // Each step in turn: the old firmware, the transfer, the new firmware after
  // the connect that follows it, the ID, the settings, the read, the release.
  std::size_t at = indexOf(out, "Gerät V2.3");
  at = indexOf(out, "-> schalte Gerät in den Updatemodus !", at);
  at = indexOf(out, "Programmierung erfolgreich!", at);
  at = indexOf(out, "Bitte neu verbinden!", at);
  at = indexOf(out, "Gerät V3.1", at);
  at = indexOf(out, "Die ID wurde richtig übertragen.", at);
  at = indexOf(out, "Temperatur TK wurde richtig übertragen.", at);
  at = indexOf(out, "Datei: V1.40", at);
  at = indexOf(out, "Die Einstellungen wurden übertragen!", at);
  at = indexOf(out, "Gerät wurde ausgelesen!", at);
  at = indexOf(out, "HWID=300", at);
  for (const std::string& parameter : lineSettingsParameters()) EXPECT_THAT(out, Contains(parameter));
  EXPECT_EQ(out.back(), "Verbindung getrennt, Gerät im Betriebsmodus !");

  // A new run on the same unit: it reports the new firmware, its new ID, one
  // completed update, and holds the settings.
  const NavkctlRun again = runNavkctl({sim, "connect", "info", "read"}, dir);
  ASSERT_EQ(again.exitCode, 0) << again.err;
  const std::vector<std::string> later = again.outLines();
  EXPECT_EQ(later[0], "Mit Gerät verbunden. ID: 300");
  EXPECT_EQ(later[1], "Gerät V3.1");
  EXPECT_THAT(later, Contains("Update: 1"));
  EXPECT_THAT(later, Contains("HWID=300"));
  for (const std::string& parameter : lineSettingsParameters()) EXPECT_THAT(later, Contains(parameter));
}

TEST(NavkctlSession, ConnectThenReadPrintsTheWindowsLinesThenTheDecodedValues) {
  TempDir dir;
  const NavkctlRun run = runNavkctl({"--simulate=fast", "connect", "read"}, dir);

  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> out = run.outLines();
  ASSERT_GT(out.size(), 4u);
  // The connect's own read-all is quiet: only read reports completion.
  EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + 4),
            (std::vector<std::string>{"Mit Gerät verbunden. ID: 42", "Gerät V2.3",
                                      "Manager-Software V1.40 ist kompatibel", "Gerät wurde ausgelesen!"}));

  // The information panel, in its order, then the block by settings key.
  const std::vector<std::string> panelPrefixes = {"P0      :", "ADC_IN  :", "ADCTemp :", "Summe   :", "SummeTK :",
                                                  "DAC:",      "Max0    :", "Max1    :", "Max2    :", "RefMin  :",
                                                  "RefMax  :", "LevelMin:", "LevelMax:", "RefTemp :", "CH0:t=",
                                                  "CH1:t=",    "CH2:t=",    "Q:"};
  ASSERT_GE(out.size(), 4 + panelPrefixes.size() + 1 + 1 + 20);
  for (std::size_t i = 0; i < panelPrefixes.size(); ++i) {
    EXPECT_EQ(out[4 + i].rfind(panelPrefixes[i], 0), 0u) << out[4 + i];
  }
  const std::string signal = out[4 + panelPrefixes.size()];
  EXPECT_TRUE(signal == "Signal OK" || signal == "Kein Signal") << signal;
  const std::vector<std::string> factory = {
      "HWID=42",          "Cycle=3",           "Config=64",          "ucQTmin=0",         "ucDynTime=20",
      "ucOffsetMin=60",   "ucOffsetMax=30",    "ucCH0TimeMin=40",    "ucCH0TimeMax=200",  "ucCH1TimeMin=45",
      "ucCH1TimeMax=210", "ucCH2TimeMin=50",   "ucCH2TimeMax=220",   "ucPot0=128",        "ucPot1=128",
      "ucPot2=128",       "ucOffsetDyn=20",    "ucSteigungMin=127",  "ucSteigungMax=63",  "ucSteigungDyn=31",
      "ucTempKompFaktor=0"};
  EXPECT_EQ(std::vector<std::string>(out.end() - static_cast<std::ptrdiff_t>(factory.size()), out.end()), factory);
}

}  // namespace
}  // namespace navk::test
