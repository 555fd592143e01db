#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "form_fixture.h"
#include "link/frame.h"

namespace navk::test {
namespace {

using ReadAllTest = FormFixture;

TEST_F(ReadAllTest, ReportedReadNumbersTheCommentAndShowsTheDevice) {
  start();
  connectDevice();
  auto* f = form.get();
  f->bbRead->click();
  EXPECT_EQ(log().last(), "Gerät wurde ausgelesen!");
  EXPECT_EQ(f->edComment->text(), "Ausgelesene Werte Nr.1");
  f->bbRead->click();
  EXPECT_EQ(f->edComment->text(), "Ausgelesene Werte Nr.2");

  const ReadAllReply& reply = f->operations().lastReply();
  EXPECT_EQ(f->lblInfo0->text().toStdString(), p0Text(reply.live.p0));
  EXPECT_EQ(f->lblInfo16->text(), QString("SummeTK :%1").arg(reply.live.summeTk));
  EXPECT_EQ(f->Chart1->barValue(), reply.live.summeTk);
  EXPECT_EQ(f->Chart2->barValue(1), reply.live.max1);
  EXPECT_EQ(f->lblInfo9_0->text(), reply.live.outputOn() ? "Q:Ein" : "Q:Aus");
  EXPECT_EQ(f->Chart1->barColor(), reply.live.outputOn() ? QColor(255, 0, 255) : QColor(0, 128, 128));
}

TEST_F(ReadAllTest, DeviceBytesTheEditorsCannotHoldAreToldAndASendWritesWhatIsShown) {
  start();
  connectDevice();
  auto* f = form.get();
  writeDeviceByte(10, 250);
  writeDeviceByte(11, 0);
  writeDeviceByte(25, 0);
  f->Memo1DblClick();
  f->bbRead->click();
  const QStringList expected = {
      "Einstellung ucQTmin=250 liegt nicht im Bereich 0-200, angezeigt wird 200 (1000ms)!",
      "Einstellung ucDynTime=0 liegt nicht im Bereich 1-255, angezeigt wird 1 (5ms)!",
      "Einstellung ucSteigungMax=0 liegt nicht im Bereich 1-255, angezeigt wird 1!",
      "Gerät wurde ausgelesen!",
  };
  EXPECT_EQ(log().join("\n").toStdString(), expected.join("\n").toStdString());
  EXPECT_EQ(f->session().block[10], 250) << "the block keeps what was read until the editors are taken";

  dialogs.answers.push_back(true);
  f->bbSend->click();
  EXPECT_EQ(log().last(), "Die Einstellungen wurden übertragen!");
  EXPECT_EQ(device().state().memory[10], 200);
  EXPECT_EQ(device().state().memory[11], 1);
  EXPECT_EQ(device().state().memory[25], 1);
  EXPECT_TRUE(log().filter("Einstellung ").isEmpty()) << "the bytes read back fit";
}

TEST_F(ReadAllTest, LiveValuesMoveBetweenReads) {
  start();
  connectDevice();
  form->bbRead->click();
  const LiveValues first = form->operations().lastReply().live;
  bool moved = false;
  for (int i = 0; i < 5 && !moved; ++i) {
    clock.advance(std::chrono::seconds(1));
    form->bbRead->click();
    moved = form->operations().lastReply().live.summe != first.summe;
  }
  EXPECT_TRUE(moved);
}

TEST_F(ReadAllTest, StaticAndDynamicEvaluationLabelTheLevelsDifferently) {
  start();
  connectDevice();
  auto* f = form.get();
  writeDeviceByte(9, 0x00);  // static
  f->bbRead->click();
  const LiveValues staticValues = f->operations().lastReply().live;
  EXPECT_TRUE(f->lblInfo10->text().startsWith("RefMin  :"));
  EXPECT_TRUE(f->lblInfo12->text().startsWith("LevelMin:"));
  EXPECT_TRUE(f->lblInfo13->text().startsWith("LevelMax:"));
  EXPECT_EQ(f->Chart1->levelValue("Series2"), staticValues.levelMin);
  EXPECT_EQ(f->Chart1->levelValue("Series3"), staticValues.levelMax);
  EXPECT_FALSE(f->Chart1->levelValue("Series4").has_value());

  writeDeviceByte(9, 0x02);  // dynamic
  f->bbRead->click();
  EXPECT_EQ(f->lblInfo10->text(), "");
  EXPECT_TRUE(f->lblInfo12->text().startsWith("DeltaLevel:-"));
  EXPECT_TRUE(f->lblInfo13->text().startsWith("MessSwitch:"));
  EXPECT_FALSE(f->Chart1->levelValue("Series2").has_value());
  EXPECT_FALSE(f->Chart1->levelValue("Series3").has_value());
  EXPECT_EQ(f->rgDynamisch->itemIndex(), 1) << "the editors show the device's setting";
}

TEST_F(ReadAllTest, ThreeBadRepliesReportTheFailureAndKeepTheDisplays) {
  start();
  connectDevice();
  auto* f = form.get();
  f->bbRead->click();
  const QString infoBefore = f->lblInfo4->text();
  const ParameterBlock blockBefore = f->session().block;
  device().faults().checksumOff = true;
  dialogs.beeps.clear();
  const std::size_t requestsBefore = traceEvents("WRITE 3: 0D FF 0C").size();

  f->bbRead->click();
  EXPECT_EQ(traceEvents("WRITE 3: 0D FF 0C").size() - requestsBefore, 3u);
  EXPECT_EQ(log().mid(log().size() - 3), (QStringList{QString(71, '-'), "Keine oder falsche Antwort vom Gerät !!!",
                                                      "Möglicherweise falsche Version"}));
  EXPECT_EQ(f->lblVersion->text(), "V?.?");
  EXPECT_EQ(f->lblHWID->text(), "HW?");
  EXPECT_EQ(f->lblWVer->text(), "V1.4x");
  EXPECT_EQ(dialogs.beeps, std::vector<BeepKind>{BeepKind::Exclamation});
  EXPECT_EQ(f->lblInfo4->text(), infoBefore);
  EXPECT_EQ(f->session().block, blockBefore);
  EXPECT_TRUE(f->bbRead->isEnabled());
}

TEST_F(ReadAllTest, VerboseReadDumpsEachReplyBeforeItsChecksumIsTested) {
  start();
  connectDevice();
  type("parsu\n");
  device().faults().checksumOff = true;
  form->bbRead->click();
  // Each attempt cleared the log and dumped its reply; the last one stays,
  // followed by the failure report.
  const QStringList lines = log();
  ASSERT_EQ(lines.size(), 69 + 3) << lines.join("\n").toStdString();
  EXPECT_EQ(lines[0], QString::asprintf("Adr:0 -> 0x%02X (%d)", device().state().memory[0], device().state().memory[0]));
  EXPECT_TRUE(lines[68].startsWith("Adr:68 -> 0x0E (14)"));
  EXPECT_EQ(lines[69], QString(71, '-'));
  EXPECT_EQ(history.filter("Adr:68 -> ").size(), 3) << "one dump per attempt";
}

TEST_F(ReadAllTest, CheckOnlyReadChangesNothingAndClearsItsFlag) {
  start();
  connectDevice();
  auto* f = form.get();
  writeDeviceByte(12, 99);
  f->session().read.checkOnlyRead = true;
  f->session().read.quietRead = true;
  f->bbRead->click();
  EXPECT_TRUE(f->session().read.readSucceeded);
  EXPECT_FALSE(f->session().read.checkOnlyRead);
  EXPECT_FALSE(f->session().read.quietRead);
  EXPECT_NE(f->session().block[12], 99);
  EXPECT_NE(f->udOffsetMin->position(), 99);
}

TEST_F(ReadAllTest, AFailedReadLeavesNoOneShotFlagForTheNextOne) {
  start();
  connectDevice();
  auto* f = form.get();
  // Send-all sets both flags for its read-back; the device refuses them all.
  device().faults().checksumOff = true;
  dialogs.answers.push_back(true);
  f->bbSend->click();
  ASSERT_EQ(log().last(), "Fehler beim Auslesen der Einstellungen!");
  EXPECT_FALSE(f->session().read.quietRead);
  EXPECT_FALSE(f->session().read.checkOnlyRead);

  // The next Read is reported and shows what the device holds.
  device().faults().checksumOff = false;
  writeDeviceByte(12, 77);
  f->bbRead->click();
  EXPECT_EQ(log().last(), "Gerät wurde ausgelesen!");
  EXPECT_EQ(f->udOffsetMin->position(), 77);
  EXPECT_TRUE(f->edComment->text().startsWith("Ausgelesene Werte Nr."));
}

TEST_F(ReadAllTest, RecalibrationSendsItsCommandThenReadsQuietly) {
  storePreference("Admin", 1);
  start();
  connectDevice();
  const std::size_t linesBefore = log().size();
  clock.clearWaits();
  form->bNeuEinmessen->click();
  EXPECT_EQ(traceEvents("WRITE 3: 0E FF 0D").size(), 1u);
  ASSERT_FALSE(clock.waits().empty());
  EXPECT_EQ(toMs(clock.waits()[0].length), 500);
  EXPECT_EQ(static_cast<std::size_t>(log().size()), linesBefore) << "the read after it is quiet";
  EXPECT_TRUE(form->bNeuEinmessen->isEnabled());
}

}  // namespace
}  // namespace navk::test
