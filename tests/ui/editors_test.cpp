/*
 * Checks that the main window's setup editors show a parameter block and take it back. SetFormA
 * spreads session().block over the controls, and set_var reads them back into the block. A byte an
 * editor cannot hold is shown clamped and told in one "Einstellung" line each time it is shown.
 * Memo1DblClick clears the log, which lets each case count only its own lines.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include "form_fixture.h"

namespace navk::test {
namespace {

using EditorsTest = FormFixture;

// Builds a block every editor can hold: bytes 11 and 24 to 26 get the lowest value their editors
// accept, then each pair overwrites one address. The casts keep only the low byte.
ParameterBlock block(std::initializer_list<std::pair<int, int>> bytes) {
  ParameterBlock b{};
  b[11] = 1;   // the dynamic time starts at 1
  b[24] = b[25] = b[26] = 1;  // slopes start at 1
  for (auto [a, v] : bytes) b[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(v);
  return b;
}

TEST_F(EditorsTest, BlocksAreShownAndTakenBackUnchanged) {
  start("adapters=0");
  struct Case {
    const char* name;
    ParameterBlock shown;
    ParameterBlock taken;
  };
  ParameterBlock every{};
  // Each byte gets its address plus 40, then bytes 8 to 10 are set inside their editors' ranges,
  // so the round trip must return it byte for byte.
  for (int a = 0; a < kParameterCount; ++a) every[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(a + 40);
  every[8] = 5;
  every[9] = 0xC5;  // NC, static, internal reference, output type 3
  every[10] = 200;
  // In the bit case, 0x3A comes back as 0x0A because the bits of 0x30 are dropped. Cycle 9 comes
  // back as 6.
  const Case cases[] = {
      {"every byte", every, every},
      {"cycle above 6 shows as 64 cycles", block({{8, 9}}), block({{8, 6}})},
      {"unused config bits are dropped", block({{9, 0x3A}}), block({{9, 0x0A}})},
      {"push-pull output, dynamic, compensated", block({{9, 0xCA}}), block({{9, 0xCA}})},
      {"carried bytes stay", block({{0, 1}, {7, 255}}), block({{0, 1}, {7, 255}})},
  };
  for (const Case& c : cases) {
    form->session().block = c.shown;
    form->SetFormA();
    ASSERT_TRUE(form->set_var());
    EXPECT_EQ(form->session().block, c.taken) << c.name;
  }
}

TEST_F(EditorsTest, BlockBytesReachTheirControls) {
  start("adapters=0");
  auto* f = form.get();
  // Worked numbers: cycle 3 shows "8 Zyklen", as 6 shows 64. Dynamic time 20 shows 100ms at 5 ms a
  // step. Factor 96 shows 0.75, as 128 shows 1. Slope codes 3, 1 and 255 show as 4, 1 and 502.
  f->session().block = block({{8, 3}, {9, 0x87}, {10, 0}, {11, 20}, {12, 40}, {13, 20}, {20, 7},
                              {24, 3}, {25, 1}, {26, 255}, {27, 96}});
  f->SetFormA();
  EXPECT_EQ(f->rgAusgang->itemIndex(), 1);
  EXPECT_EQ(f->rgDynamisch->itemIndex(), 1);
  EXPECT_TRUE(f->chkIntReferenz->isChecked());
  EXPECT_TRUE(f->edPot0->isVisibleTo(f->gbSetup)) << "bit 2 shows the potentiometer fields at once";
  EXPECT_EQ(f->edPot0->text(), "7");
  EXPECT_EQ(f->cbOutTyp->currentIndex(), 2);
  EXPECT_EQ(f->cbZyklen->currentText(), "8 Zyklen");
  EXPECT_EQ(f->edMinTime->text(), "Aus");
  EXPECT_EQ(f->edDynTime->text(), "100ms");
  EXPECT_EQ(f->edOffsetMin->text(), "40");
  EXPECT_EQ(f->edSteigungMin->text(), "4");
  EXPECT_EQ(f->edSteigungMax->text(), "1");
  EXPECT_EQ(f->edSteigungDyn->text(), "502");
  // On runs from offset 40 to 40+4=44 and Off from 20 to 20+1=21, so Diff runs from 40-20=20 to
  // 44-21=23.
  EXPECT_EQ(f->lblMax->text(), "= Off:20...21");
  EXPECT_EQ(f->lblMin->text(), "= On :40...44");
  EXPECT_EQ(f->lblDiff->text(), "=Diff:20...23");
  EXPECT_EQ(f->edTempKomp->text(), QString("96 = 0") + QLocale().decimalPoint() + "75");
}

TEST_F(EditorsTest, ABytePastItsEditorsRangeIsToldAtEachShowingAndTakenAsShown) {
  start("adapters=0");
  auto* f = form.get();
  struct Case {
    const char* name;
    ParameterBlock shown;
    QStringList lines;
    ParameterBlock taken;
  };
  const Case cases[] = {
      {"minimum time above 200", block({{10, 250}}),
       {"Einstellung ucQTmin=250 liegt nicht im Bereich 0-200, angezeigt wird 200 (1000ms)!"}, block({{10, 200}})},
      {"dynamic time 0", block({{11, 0}}),
       {"Einstellung ucDynTime=0 liegt nicht im Bereich 1-255, angezeigt wird 1 (5ms)!"}, block({{11, 1}})},
      {"slope code 0", block({{24, 0}}),
       {"Einstellung ucSteigungMin=0 liegt nicht im Bereich 1-255, angezeigt wird 1!"}, block({{24, 1}})},
      {"cycle past the list", block({{8, 7}}),
       {"Einstellung Cycle=7 liegt nicht im Bereich 0-6, angezeigt wird 6 (64 Zyklen)!"}, block({{8, 6}})},
      {"one line per byte, by address", block({{26, 0}, {10, 255}, {8, 255}}),
       {"Einstellung Cycle=255 liegt nicht im Bereich 0-6, angezeigt wird 6 (64 Zyklen)!",
        "Einstellung ucQTmin=255 liegt nicht im Bereich 0-200, angezeigt wird 200 (1000ms)!",
        "Einstellung ucSteigungDyn=0 liegt nicht im Bereich 1-255, angezeigt wird 1!"},
       block({{26, 1}, {10, 200}, {8, 6}})},
      // The arrows step over odd codes only, but the editor holds an even one
      // as it is, and a send writes it back unchanged.
      {"even slope codes", block({{24, 2}, {25, 4}, {26, 254}}), {}, block({{24, 2}, {25, 4}, {26, 254}})},
      {"the ends of every range", block({{8, 6}, {10, 200}, {11, 255}, {24, 255}, {27, 255}}), {},
       block({{8, 6}, {10, 200}, {11, 255}, {24, 255}, {27, 255}})},
  };
  // Only lines starting "Einstellung " count, so other lines the showing writes do not disturb the
  // comparison.
  const auto told = [this] { return log().filter(QRegularExpression("^Einstellung ")); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f->Memo1DblClick();
    f->session().block = c.shown;
    f->SetFormA();
    EXPECT_EQ(told().join("\n").toStdString(), c.lines.join("\n").toStdString());
    ParameterBlock afterShowing = c.shown;
    // Showing writes the cycle entry it picked back into byte 8, so only that byte may differ:
    // cycle 7 becomes 6 at once.
    afterShowing[8] = c.taken[8];
    EXPECT_EQ(f->session().block, afterShowing) << "of the block, showing sets only the list's byte";
    // Resetting the block to the shown bytes makes the second showing meet the same out-of-range
    // values again.
    f->session().block = c.shown;  // the list's byte was set to the entry shown
    f->SetFormA();
    // Showing again repeats every line, so the count doubles; in-range cases stay at zero.
    EXPECT_EQ(told().size(), 2 * c.lines.size()) << "told again when shown again";
    ASSERT_TRUE(f->set_var());
    EXPECT_EQ(f->session().block, c.taken);
  }
  f->session().block = block({{10, 250}});
  f->SetFormA();
  // A stored 250 shows as 200 steps of 5 ms.
  EXPECT_EQ(f->edMinTime->text(), "1000ms");
}

TEST_F(EditorsTest, TheBlockShownAtStartIsNotTold) {
  // A first start shows an all-zero block, which no time or slope editor can
  // hold; a stored byte can be past its range too.
  storePreference("Setup10", 250);
  start("adapters=0");
  // The window's log, since lines of the window's construction come before
  // the test's history starts.
  EXPECT_TRUE(log().filter(QRegularExpression("^Einstellung ")).isEmpty()) << log().join("\n").toStdString();
  // The stored 250 is clamped to 1000ms and the zero dynamic time to 5ms, yet neither is told.
  EXPECT_EQ(form->edMinTime->text(), "1000ms");
  EXPECT_EQ(form->edDynTime->text(), "5ms");
}

TEST_F(EditorsTest, NothingChosenSetsTheBitsThatStandForIt) {
  start("adapters=0");
  auto* f = form.get();
  f->cbOutTyp->setCurrentIndex(-1);
  f->cbZyklen->setCurrentIndex(-1);
  ASSERT_TRUE(f->set_var());
  // With nothing chosen, both top bits of byte 9 are set and the cycle byte becomes 255. Showing
  // 255 again clamps it to the last entry, index 6.
  EXPECT_EQ(f->session().block[9] & 0xC0, 0xC0);
  EXPECT_EQ(f->session().block[8], 255);
  f->SetFormA();
  EXPECT_EQ(f->cbZyklen->currentIndex(), 6);
}

TEST_F(EditorsTest, PlausibilityWarningsOnlyWarn) {
  start("adapters=0");
  auto* f = form.get();
  f->session().block = block({{12, 20}, {13, 20}, {24, 1}, {25, 1}});
  f->Memo1DblClick();
  f->SetFormA();
  // Equal offsets of 20 with slopes 1 break the rule that On lies above Off.
  EXPECT_EQ(log().filter("Min(Einschaltwert) muss immer grösser als Max(Ausschaltwert) sein !!!").size(), 2)
      << "once from each slope handler";
  f->Memo1DblClick();
  f->udOffsetMax->clickUp();  // 21 above 20
  EXPECT_EQ(log().first(), "Offset-Min muss immer grösser als Offset-Max sein !!!");
  // Diff now starts at 20-21 = -1; the warning only logs, and the spin box keeps 21.
  EXPECT_TRUE(f->lblDiff->text().startsWith("=Diff:-1"));
  EXPECT_EQ(f->udOffsetMax->position(), 21) << "the value stays";
  f->Memo1DblClick();
  f->udOffsetMax->clickDown();  // equal again
  EXPECT_TRUE(f->lblDiff->text().startsWith("=Diff:0"));
  // Equal offsets warn again, because the rule needs Min strictly greater.
  EXPECT_EQ(log().first(), "Offset-Min muss immer grösser als Offset-Max sein !!!");
}

TEST_F(EditorsTest, DoubleClicksToggleTheTimeAndTheFactor) {
  start("adapters=0");
  auto* f = form.get();
  ASSERT_EQ(f->edMinTime->text(), "Aus");
  QTest::mouseDClick(f->edMinTime, Qt::LeftButton);
  // The time toggles between "Aus" and 150ms; the factor toggles between 128 and 0.
  EXPECT_EQ(f->edMinTime->text(), "150ms");
  QTest::mouseDClick(f->edMinTime, Qt::LeftButton);
  EXPECT_EQ(f->edMinTime->text(), "Aus");
  QTest::mouseDClick(f->edTempKomp, Qt::LeftButton);
  EXPECT_EQ(f->edTempKomp->text(), "128 = 1");
  QTest::mouseDClick(f->edTempKomp, Qt::LeftButton);
  EXPECT_EQ(f->edTempKomp->text(), "0 = default");
}

TEST_F(EditorsTest, SlopeArrowsStepOverOddCodes) {
  start("adapters=0");
  auto* f = form.get();
  f->udSteigungMin->clickUp();
  // From the start code 1, one click lands on 3, shown as 4. At 255 a further click stays at 255,
  // still shown as 502.
  EXPECT_EQ(f->udSteigungMin->position(), 3);
  EXPECT_EQ(f->edSteigungMin->text(), "4");
  f->udSteigungDyn->setPosition(255);
  f->udSteigungDyn->clickUp();
  EXPECT_EQ(f->edSteigungDyn->text(), "502");
  EXPECT_TRUE(f->lblDyn->text().startsWith("=Delta:"));
}

TEST_F(EditorsTest, InternalReferenceShowsThePotentiometerFields) {
  storePreference("Admin", 1);
  start("adapters=0");
  auto* f = form.get();
  // With Admin stored as 1, the field follows the internal-reference box both ways.
  EXPECT_FALSE(f->edPot1->isVisible());
  f->chkIntReferenz->click();
  EXPECT_TRUE(f->edPot1->isVisible());
  f->chkIntReferenz->click();
  EXPECT_FALSE(f->edPot1->isVisible());
}

}  // namespace
}  // namespace navk::test
