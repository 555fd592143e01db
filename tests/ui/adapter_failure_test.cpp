// An adapter that fails while the window works ends the operation as the
// operation's own no-answer failure, says why in one console line, and never
// lets a failure pass as success.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <functional>

#include "form_fixture.h"
#include "support/temp_dir.h"

namespace navk::test {
namespace {

// The console lines these tests expect: kWriteFailed and kPinsFailed are the adapter's own line
// for a failed write or pin change, and kNoAnswer is the operation's no-answer failure, printed
// after a 71-dash rule.
const QString kWriteFailed = "Dongle-Fehler: Schreiben fehlgeschlagen (Dongle getrennt oder gestört) !!!";
const QString kPinsFailed = "Dongle-Fehler: Schalten der CBUS-Pins fehlgeschlagen (Dongle getrennt oder gestört) !!!";
const QString kNoAnswer = "Keine oder falsche Antwort vom Gerät !!!";

// Before each test, a one-entry ID catalogue is written and the Admin and edPfadID preferences are
// stored before start(), so they are in place when the window starts. Then the device is connected
// and mirtak plus Enter is typed.
class AdapterFailureTest : public FormFixture {
 protected:
  void SetUp() override {
    writeBytes(catalogue, R"({"IDS":[{"ID":300,"TYP":"NK-1","TK":96,"LEGENDE":"Band"}]})");
    storePreference("Admin", 1);
    storePreference("edPfadID", QString::fromStdString(catalogue));
    start();
    connectDevice();
    type("mirtak\n");
  }

  // tmp must stay declared before catalogue: members are built in declaration order, so tmp.file()
  // already has its directory when catalogue is initialised.
  TempDir tmp;
  std::string catalogue = tmp.file("ids.json");
};

TEST_F(AdapterFailureTest, EveryOperationEndsAtTheFirstFailedCallWithItsOwnFailure) {
  struct Case {
    const char* name;
    std::function<void()> run;
    QStringList logTail;       // the adapter's line, then the operation's failure
    std::size_t writesTried;   // writes the operation still attempted
  };
  // Each case unplugs the adapter first, so the first write fails. A writesTried of 1 means the
  // operation tried that one write and nothing after it.
  const std::vector<Case> cases = {
      {"read", [this] { form->bbRead->click(); },
       {kWriteFailed, QString(71, '-'), kNoAnswer, "Möglicherweise falsche Version"}, 1},
      {"version", [this] { form->bbReadVersion->click(); },
       {kWriteFailed, QString(71, '-'), kNoAnswer}, 1},
      {"recalibrate", [this] { form->bNeuEinmessen->click(); },
       {kWriteFailed, QString(71, '-'), kNoAnswer, "Möglicherweise falsche Version"}, 1},
      {"send",
       [this] {
         // A scripted Yes for the send's question, since an unscripted one is answered No.
         dialogs.answers.push_back(true);
         form->bbSend->click();
       },
       {"Übertrage die Einstellungen...", kWriteFailed, "Fehler beim Auslesen der Einstellungen!"}, 1},
      {"ID",
       [this] {
         form->edID->setText("300");
         dialogs.answers.push_back(true);
         form->bbSendID->click();
       },
       {kWriteFailed, "Die ID wurde nicht oder falsch übertragen!!!",
        "Temperatur TK wurde nicht oder falsch übertragen!!!"},
       1},
      {"EEPROM range",
       [this] {
         form2->udAdrStart->setPosition(10);
         form2->udAdrEnd->setPosition(20);
         form2->bRead->click();
       },
       {kWriteFailed}, 1},
      {"EEPROM image", [this] { form2->bReadAll->click(); },
       {kWriteFailed, QString(71, '-'), kNoAnswer}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world->adapter(0).unplug();
    // Both counts are taken after the unplug and before the run, so only this case's writes and
    // lines are compared.
    const std::size_t writesBefore = traceEvents("WRITE").size();
    const qsizetype linesBefore = history.size();
    c.run();
    EXPECT_EQ(traceEvents("WRITE").size() - writesBefore, c.writesTried);
    // This is asserted first so that the mid() below never starts at a negative index.
    ASSERT_GE(log().size(), c.logTail.size()) << log().join("\n").toStdString();
    EXPECT_EQ(log().mid(log().size() - c.logTail.size()), c.logTail);
    // Only the lines added in this case are searched, and the adapter's failure must appear in
    // exactly one of them.
    EXPECT_EQ(history.mid(linesBefore).filter("Dongle-Fehler").size(), 1) << "told once";
    EXPECT_TRUE(form->isEnabled());
    // Back to a working unit for the next case.
    world->simDriver().replug(world->adapter(0));
    // Searching the ports again and reconnecting leaves the next case with a connected unit.
    form->bbSearchCom->click();
    connectDevice();
  }
}

TEST_F(AdapterFailureTest, ASendCutMidwayStopsThereAndSaysSo) {
  const std::size_t writesBefore = traceEvents("WRITE").size();
  // With the cut 29 bytes in, nine frames go out whole and the tenth is cut, so 10 writes are
  // counted below.
  world->adapter(0).unplugAfterBytes(29);  // inside the tenth frame
  dialogs.answers.push_back(true);
  form->bbSend->click();
  EXPECT_EQ(traceEvents("WRITE").size() - writesBefore, 10u);
  // No 450 ms wait in the trace means the send never went on to read the block back.
  EXPECT_TRUE(traceEvents("WAIT 450").empty()) << "no read-back of a block that did not go out";
  EXPECT_EQ(log(), (QStringList{"Übertrage die Einstellungen...", kWriteFailed,
                                "Fehler beim Auslesen der Einstellungen!"}));
  EXPECT_TRUE(form->bbSend->isEnabled());
  EXPECT_FALSE(form->pbAktiv->isVisible());
}

// With the adapter unplugged, the disconnect's pin change fails. The device stays in Setup mode
// and the window keeps its connected look.
TEST_F(AdapterFailureTest, ADisconnectWhosePinsFailReportsTheFailureAndStaysConnected) {
  auto* f = form.get();
  world->adapter(0).unplug();
  f->bbDisconnect->click();
  EXPECT_EQ(log().mid(log().size() - 2),
            (QStringList{kPinsFailed, "Trennen fehlgeschlagen, Gerät NICHT im Betriebsmodus !!!"}));
  EXPECT_FALSE(logHas("Verbindung getrennt, Gerät im Betriebsmodus !"));
  EXPECT_EQ(device().mode(), sim::NavkDevice::Mode::Setup);
  EXPECT_TRUE(f->gbDongle->autoFillBackground()) << "still shown as connected";
  EXPECT_TRUE(f->bbRead->isEnabled());
  EXPECT_TRUE(f->isEnabled());
}

}  // namespace
}  // namespace navk::test
