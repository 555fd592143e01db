/*
 * Checks settings files in the main window. bbSave and bbLoad take a path from the scripted file
 * dialog, write or read an INI file with a [Navk] section, and report failures through the
 * scripted error dialog. Loaded values pass through the same editors as any shown block, so
 * out-of-range bytes are told and saved as shown. A loaded file that is sent lands in device
 * memory bytes 8 to 27.
 */
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <sys/stat.h>

#include "form_fixture.h"
#include "support/temp_dir.h"

namespace navk::test {
namespace {

using FilesTest = FormFixture;

TEST_F(FilesTest, SaveThenLoadRestoresTheSettingsTheLabelAndTheComment) {
  start();
  connectDevice();
  auto* f = form.get();
  TempDir tmp;
  const std::string path = tmp.file("unit.ini");
  f->udOffsetMin->setPosition(77);
  f->edComment->setText("Band 2");
  dialogs.files.push_back(path);
  f->bbSave->click();
  ASSERT_EQ(dialogs.fileRequests.size(), 1u);
  EXPECT_EQ(dialogs.fileRequests[0].filter, "Einstellungen (*.ini)|*.ini");
  // The save takes the block from the editors, so byte 12 already holds the 77 set just before.
  const ParameterBlock saved = f->session().block;
  EXPECT_EQ(saved[12], 77);

  // Each of these is changed so the load must bring it back; byte 3 is set only to show the load
  // leaves it alone.
  f->udOffsetMin->setPosition(1);
  f->edComment->setText("other");
  f->lblHWID->setText("HW?");
  f->session().block[3] = 0x5A;
  dialogs.files.push_back(path);
  f->bbLoad->click();
  EXPECT_EQ(dialogs.fileRequests[1].filter, "Einstellungen (*.ini)|*.ini|Einstellungen (*.ini)|*.ini");
  EXPECT_EQ(log().last(), "Datei: V1.40");
  EXPECT_EQ(f->udOffsetMin->position(), 77);
  EXPECT_EQ(f->edComment->text(), "Band 2");
  // The label returns as the ID 42 read at connect and written by the save.
  EXPECT_EQ(f->lblHWID->text(), "42");
  EXPECT_EQ(f->session().block[3], 0x5A) << "bytes 0..7 are not in the file";
}

TEST_F(FilesTest, AFileThatCannotBeWrittenIsReported) {
  start();
  TempDir tmp;
  const std::string path = tmp.file("ro.ini");
  writeBytes(path, "[Navk]\n");
  ::chmod(path.c_str(), 0444);
  dialogs.files.push_back(path);
  form->bbSave->click();
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0], "nach " + path + " kann nicht geschrieben werden");
  EXPECT_EQ(readBytes(path), "[Navk]\n");
}

TEST_F(FilesTest, AFileThatCannotBeLoadedIsReportedAndLoadsNothing) {
  start();
  TempDir tmp;
  const ParameterBlock before = form->session().block;
  const QStringList logBefore = log();
  // A directory and a file whose read fails give different error texts. Neither load changes the
  // block or adds a version line.
  dialogs.files.push_back(tmp.path().string());
  dialogs.files.push_back("/proc/self/mem");  // reading fails with EIO
  form->bbLoad->click();
  form->bbLoad->click();
  EXPECT_EQ(dialogs.errors, (std::vector<std::string>{"Fehler: " + tmp.path().string() + " ist ein Verzeichnis, keine Datei",
                                                      "Fehler: kann Datei /proc/self/mem nicht lesen"}));
  EXPECT_EQ(form->session().block, before);
  EXPECT_EQ(log(), logBefore) << "no version line";
}

TEST_F(FilesTest, ABadPotentiometerTextStopsTheSaveBeforeTheDialog) {
  start();
  // A potentiometer text that is not an integer aborts the save before any file dialog is
  // requested.
  form->edPot0->setText("x1");
  form->bbSave->click();
  EXPECT_TRUE(dialogs.fileRequests.empty());
  EXPECT_EQ(dialogs.errors, std::vector<std::string>{"'x1' ist kein gültiger Integerwert"});
}

TEST_F(FilesTest, ALoadedFileSentToTheDeviceIsWhatTheDeviceHolds) {
  start();
  connectDevice();
  TempDir tmp;
  const std::string path = tmp.file("prepared.ini");
  writeBytes(path,
             "[Navk]\nCycle=4\nConfig=69\nucQTmin=30\nucDynTime=20\nucOffsetMin=40\nucOffsetMax=20\n"
             "ucCH0TimeMin=11\nucCH0TimeMax=12\nucCH1TimeMin=13\nucCH1TimeMax=14\nucCH2TimeMin=15\nucCH2TimeMax=16\n"
             "ucPot0=101\nucPot1=102\nucPot2=103\nucOffsetDyn=9\nucSteigungMin=3\nucSteigungMax=1\n"
             "ucSteigungDyn=5\nucTempKompFaktor=96\nLegend=prepared\n");
  dialogs.files.push_back(path);
  form->bbLoad->click();
  // The send asks for confirmation, which is answered yes here.
  dialogs.answers.push_back(true);
  form->bbSend->click();
  EXPECT_EQ(log().last(), "Die Einstellungen wurden übertragen!");
  // Memory bytes 8 to 27 follow the file's keys in their order, from Cycle to ucTempKompFaktor.
  const std::uint8_t expected[20] = {4, 69, 30, 20, 40, 20, 11, 12, 13, 14, 15, 16, 101, 102, 103, 9, 3, 1, 5, 96};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(device().state().memory[static_cast<std::size_t>(8 + i)], expected[i]) << 8 + i;
}

TEST_F(FilesTest, ALoadedByteItsEditorCannotHoldIsToldAndSavedAsShown) {
  start();
  TempDir tmp;
  const std::string path = tmp.file("odd.ini");
  writeBytes(path,
             "[Navk]\nVersion=140\nCycle=3\nConfig=64\nucQTmin=250\nucDynTime=0\nucOffsetMin=60\nucOffsetMax=30\n"
             "ucSteigungMin=0\nucSteigungMax=63\nucSteigungDyn=31\nLegend=odd\n");
  dialogs.files.push_back(path);
  form->bbLoad->click();
  const QStringList lines = log();
  // Only lines after the version line count, since the load's own showing must tell them.
  const auto version = lines.indexOf("Datei: V1.40");
  ASSERT_GE(version, 0);
  const QStringList expected = {
      "Einstellung ucQTmin=250 liegt nicht im Bereich 0-200, angezeigt wird 200 (1000ms)!",
      "Einstellung ucDynTime=0 liegt nicht im Bereich 1-255, angezeigt wird 1 (5ms)!",
      "Einstellung ucSteigungMin=0 liegt nicht im Bereich 1-255, angezeigt wird 1!",
  };
  // ucSteigungMax 63 and ucSteigungDyn 31 are in range, so three lines appear, in address order.
  EXPECT_EQ(lines.mid(version + 1).filter(QRegularExpression("^Einstellung ")).join("\n").toStdString(),
            expected.join("\n").toStdString());

  // Saved again, the file holds what the editors showed.
  dialogs.files.push_back(path);
  form->bbSave->click();
  const std::string saved = readBytes(path);
  // The saved file holds the clamped 200, 1 and 1, while the in-range 63 is kept.
  for (const char* line : {"ucQTmin=200\n", "ucDynTime=1\n", "ucSteigungMin=1\n", "ucSteigungMax=63\n"}) {
    EXPECT_NE(saved.find(line), std::string::npos) << line << " in\n" << saved;
  }
}

}  // namespace
}  // namespace navk::test
