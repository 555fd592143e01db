/*
 * Drives the main window's connect, disconnect, version and info buttons against the simulated
 * device. Each test checks the console log, button states, widget colours and the fields filled
 * from the replies. Faults switched on the simulated device make connects and queries fail in
 * known ways. Tests with two adapters check that send stays locked until the unit now chosen has
 * been read.
 */
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "form_fixture.h"

namespace navk::test {
namespace {

using ConnectTest = FormFixture;

// A widget counts as marked only when it fills its background and its palette's Window colour
// equals c. Other checks use autoFillBackground alone as the sign of a connected look.
const QColor kGreen(0, 255, 0);

bool coloured(const QWidget* w, const QColor& c) {
  return w->autoFillBackground() && w->palette().color(QPalette::Window) == c;
}

TEST_F(ConnectTest, ConnectReadsTheDeviceAndUnlocksTheWindow) {
  start("fault=boot-noise");  // a real unit's UART puts stray bytes on the line as it starts
  auto* f = form.get();
  f->bbConnect->click();

  const QStringList lines = log();
  // The lines after the connect line must be exactly the version and compatibility lines. This
  // shows the read-all that runs after connect logs nothing.
  const qsizetype connected = lines.indexOf("Mit Gerät verbunden. ID: 42");
  ASSERT_GE(connected, 0) << lines.join("\n").toStdString();
  // The quiet read-all after connect announces nothing; the version query follows.
  EXPECT_EQ(lines.mid(connected + 1), (QStringList{"Gerät V2.3", "Manager-Software V1.40 ist kompatibel"}));
  EXPECT_TRUE(coloured(f->gbDongle, kGreen));
  EXPECT_TRUE(coloured(f->cbCom, kGreen));
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{f->bbRead, f->sbAbfrage, f->bbReadVersion,
                                                                    f->bbUpdate, f->bbSendID, f->bNeuEinmessen, f->bInfo,
                                                                    f->bbSend}) {
    EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
  }
  EXPECT_EQ(f->lblVersion->text(), "V2.3");
  EXPECT_EQ(f->lblWVer->text(), "V1.4x");
  EXPECT_EQ(f->lblHWID->text(), "42");
  EXPECT_EQ(f->edID->text(), "42");
  EXPECT_EQ(f->edComment->text(), "Standardwerte") << "a quiet read does not number the comment";
  EXPECT_TRUE(f->lblInfo4->text().startsWith("Summe   :"));

  // The waits around the restart and before the automatic reads.
  std::vector<long long> waits;
  // std::search finds the five expected waits only as a contiguous run in this order, anywhere
  // among all the clock's waits.
  for (const auto& w : clock.waits()) waits.push_back(toMs(w.length));
  const std::vector<long long> expected = {500, 250, 50, 650, 250};
  EXPECT_TRUE(std::search(waits.begin(), waits.end(), expected.begin(), expected.end()) != waits.end());
}

TEST_F(ConnectTest, FailedConnectLeavesTheWindowAsItWas) {
  struct Case {
    const char* fault;
    const char* line;
  };
  // A silent device or a one-byte reply gives failure (1), and a bad checksum gives failure (2).
  for (const Case& c : {Case{"silent", "NICHT verbunden(1) !"}, Case{"short:1", "NICHT verbunden(1) !"},
                        Case{"checksum", "NICHT verbunden(2) !"}}) {
    SCOPED_TRACE(c.fault);
    start(std::string("fault=") + c.fault);
    form->bbConnect->click();
    EXPECT_EQ(log().last(), c.line);
    EXPECT_FALSE(logHas("Mit Gerät verbunden. ID: 42"));
    EXPECT_FALSE(form->gbDongle->autoFillBackground());
    EXPECT_FALSE(form->bbRead->isEnabled());
    EXPECT_TRUE(link->isOpen()) << "the adapter stays open";
    // Releases this fault's window before the next start().
    form.reset();
  }
}

TEST_F(ConnectTest, VerboseConnectDumpsTheReplies) {
  start();
  // Typing parsu switches on verbose output, as the next line checks.
  type("parsu ");
  EXPECT_TRUE(form->session().flags.verboseOutput);
  form->bbConnect->click();
  // The verbose read-all cleared the connect dump and listed its 69 bytes.
  const QStringList lines = log();
  // 69 dump lines, addresses 0 to 68, then the version line and one more line.
  ASSERT_EQ(lines.size(), 69 + 2);
  EXPECT_TRUE(lines[0].startsWith("Adr:0 -> 0x"));
  EXPECT_TRUE(lines[68].startsWith("Adr:68 -> 0x0E (14)"));
  EXPECT_EQ(lines[69], "Gerät V2.3");
}

TEST_F(ConnectTest, VerboseConnectDumpsAReplyItThenRefuses) {
  // The dump comes before the checksum test, so a refused reply is shown too.
  start("fault=checksum");
  type("parsu ");
  form->bbConnect->click();
  // Four connect reply bytes are dumped in the #n format before the reply is refused.
  EXPECT_EQ(log(), (QStringList{"#0 -> 0x17 (23)", "#1 -> 0x00 (0)", "#2 -> 0x2A (42)", "#3 -> 0x0E (14)",
                                "NICHT verbunden(2) !"}));
}

TEST_F(ConnectTest, DisconnectRestartsIntoOperatingModeAndLocksTheWindow) {
  start();
  connectDevice();
  auto* f = form.get();
  // Disconnecting twice must report success both times.
  for (int i = 0; i < 2; ++i) f->bbDisconnect->click();
  EXPECT_EQ(log().filter("Verbindung getrennt, Gerät im Betriebsmodus !").size(), 2);
  EXPECT_FALSE(f->gbDongle->autoFillBackground());
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{f->bbRead, f->sbAbfrage, f->bbReadVersion, f->bbSend,
                                                                    f->bbUpdate, f->bNeuEinmessen, f->bInfo}) {
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  }
  EXPECT_TRUE(f->bbSendID->isEnabled()) << "disconnect leaves the ID button alone";
  EXPECT_TRUE(link->isOpen());
  EXPECT_EQ(device().mode(), sim::NavkDevice::Mode::Operating);
}

TEST_F(ConnectTest, SendWaitsForAReadOfTheDeviceNowChosen) {
  start("adapters=2");
  auto* f = form.get();
  ASSERT_EQ(f->cbCom->count(), 2);
  connectDevice();
  ASSERT_TRUE(f->bbSend->isEnabled());

  // Another adapter chosen: its device has not been read.
  f->cbCom->setCurrentIndex(1);
  // The handler is called explicitly after the index change.
  f->cbComChange();
  EXPECT_FALSE(f->bbSend->isEnabled()) << "after a port choice";
  device(1).faults().silent = true;
  f->bbConnect->click();
  EXPECT_EQ(log().last(), "NICHT verbunden(1) !");
  EXPECT_FALSE(f->bbSend->isEnabled()) << "after a failed connect";
  device(1).faults().silent = false;
  f->bbConnect->click();
  EXPECT_TRUE(logHas("Mit Gerät verbunden. ID: 42"));
  EXPECT_TRUE(f->bbSend->isEnabled()) << "after the connect's read-all";

  // A port search clears readSucceeded and locks send again, and a plain read of the chosen unit
  // unlocks it.
  f->bbSearchCom->click();
  EXPECT_FALSE(f->bbSend->isEnabled()) << "after a port search";
  EXPECT_FALSE(f->session().read.readSucceeded);
  f->bbRead->click();
  EXPECT_TRUE(f->bbSend->isEnabled()) << "after a read of the device now chosen";
}

TEST_F(ConnectTest, AFailedSendDoesNotKeepTheFirstUnitsSettingsInTheEditorsOfTheNext) {
  start("adapters=2");
  auto* f = form.get();
  connectDevice();
  // An edited value that differs from the unit's, so a stale editor would show.
  f->udOffsetMin->setPosition(99);  // the first unit holds 60
  // With the checksum off, the send's read-back fails, as the assert below requires.
  device(0).faults().checksumOff = true;
  dialogs.answers.push_back(true);
  f->bbSend->click();
  ASSERT_EQ(log().last(), "Fehler beim Auslesen der Einstellungen!");

  // The second unit, without a disconnect.
  f->cbCom->setCurrentIndex(1);
  f->cbComChange();
  f->bbConnect->click();
  ASSERT_TRUE(logHas("Mit Gerät verbunden. ID: 42"));
  // The editors show the second unit's byte 12, and the session's block matches the last reply's.
  EXPECT_EQ(f->udOffsetMin->position(), device(1).state().memory[12]) << "the editors show the unit connected now";
  EXPECT_EQ(f->session().block, f->operations().lastReply().block);
}

TEST_F(ConnectTest, VersionQueryOutcomes) {
  start();
  connectDevice();
  auto* f = form.get();

  device().setRequiredManager(15);
  f->bbReadVersion->click();
  EXPECT_EQ(log().last(), "Falsche Manager-Software Version, benötige V1.5x !!!");
  EXPECT_EQ(f->lblWVer->text(), "V1.5x");

  // A checksum fault resets all three labels to unknown and beeps once.
  device().faults().checksumOff = true;
  dialogs.beeps.clear();
  f->bbReadVersion->click();
  EXPECT_EQ(log().mid(log().size() - 2), (QStringList{QString(71, '-'), "FEHLER IN DER DATENÜBERTRAGUNG !!!"}));
  EXPECT_EQ(f->lblVersion->text(), "V?.?");
  EXPECT_EQ(f->lblWVer->text(), "V?.?");
  EXPECT_EQ(f->lblHWID->text(), "HW?");
  EXPECT_EQ(dialogs.beeps.size(), 1u);

  device().faults().checksumOff = false;
  f->bbReadVersion->click();
  EXPECT_EQ(f->lblHWID->text(), "42");
  // A silent device gives the no-answer failure, keeps the hardware ID, does not beep and leaves
  // the button enabled.
  device().faults().silent = true;
  dialogs.beeps.clear();
  f->bbReadVersion->click();
  EXPECT_EQ(log().mid(log().size() - 2), (QStringList{QString(71, '-'), "Keine oder falsche Antwort vom Gerät !!!"}));
  EXPECT_EQ(f->lblVersion->text(), "V?.?");
  EXPECT_EQ(f->lblHWID->text(), "42") << "a missing reply keeps the hardware ID";
  EXPECT_TRUE(dialogs.beeps.empty());
  EXPECT_TRUE(f->bbReadVersion->isEnabled());
}

TEST_F(ConnectTest, InfoQueryLogsTheUpdateByte) {
  start("update=7");
  connectDevice();
  form->bInfo->click();
  EXPECT_EQ(log(), QStringList{"Update: 7"});
  // When the pair of reads differs, nothing is logged, but the log is still cleared.
  device().faults().readPairDiffers = true;
  form->bInfo->click();
  EXPECT_TRUE(log().isEmpty()) << "an unequal pair logs nothing, but the log was cleared";
}

}  // namespace
}  // namespace navk::test
