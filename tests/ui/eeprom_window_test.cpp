/*
 * Checks the EEPROM window, opened by typing its command word into the connected main window's
 * log. A ranged read sends one request per address and lists "Adr" lines, a write goes out only
 * after a confirmation, and a whole-image read lists all 256 bytes or one error. The tests compare
 * the whole log, since a read leaves only its own lines.
 */
#include <QLineEdit>
#include <QPushButton>

#include "form_fixture.h"

namespace navk::test {
namespace {

class EepromWindowTest : public FormFixture {
 protected:
  // Every test here starts connected with the window already shown; the assertion stops a test
  // whose setup failed.
  void SetUp() override {
    start();
    connectDevice();
    type("mirtak\n");
    ASSERT_TRUE(form2->isVisible());
  }
};

TEST_F(EepromWindowTest, ReadsARangeOneRequestPerAddress) {
  form2->udAdrStart->setPosition(9);
  // Raising the start to 10 pushes the end up to 10. Two more clicks make the range 10 to 12,
  // three addresses.
  form2->udAdrStart->clickUp();  // "to" follows "from"
  EXPECT_EQ(form2->udAdrEnd->position(), 10);
  form2->udAdrEnd->clickUp();
  form2->udAdrEnd->clickUp();
  // Clearing the waits first keeps earlier waits out of the count.
  clock.clearWaits();
  const std::size_t before = traceEvents("WRITE").size();
  form2->bRead->click();
  EXPECT_EQ(traceEvents("WRITE").size() - before, 3u);
  EXPECT_EQ(clock.waits().size(), 3u) << "250 ms before each answer";
  const auto& m = device().state().memory;
  QStringList expected;
  for (int a = 10; a <= 12; ++a) expected << QString::asprintf("Adr:%d -> 0x%02X (%d)", a, m[a], m[a]);
  EXPECT_EQ(log(), expected);
  EXPECT_TRUE(form2->bRead->isEnabled());
}

TEST_F(EepromWindowTest, FromAboveToSendsNothingButClearsTheLog) {
  form2->udAdrStart->setPosition(12);
  // With from at 12 above to at 10, no request goes out, yet the log is still cleared.
  form2->udAdrEnd->setPosition(10);
  const std::size_t before = traceEvents("WRITE").size();
  form2->bRead->click();
  EXPECT_EQ(traceEvents("WRITE").size(), before);
  EXPECT_TRUE(log().isEmpty());
  EXPECT_TRUE(form2->bRead->isEnabled());
}

TEST_F(EepromWindowTest, InconsistentAnswersAreSkippedSilently) {
  form2->udAdrStart->setPosition(5);
  form2->udAdrEnd->setPosition(6);
  // A device answering with a differing pair leaves the address out, with no error line.
  device().faults().readPairDiffers = true;
  form2->bRead->click();
  EXPECT_TRUE(log().isEmpty());
}

TEST_F(EepromWindowTest, WritesAfterConfirmationOnly) {
  form2->udAdress->setPosition(100);
  form2->udData->setPosition(0xA5);
  const std::size_t before = traceEvents("WRITE").size();
  form2->bWrite->click();  // answered No
  EXPECT_EQ(traceEvents("WRITE").size(), before);
  ASSERT_EQ(dialogs.questions.size(), 1u);
  EXPECT_EQ(dialogs.questions[0], "ACHTUNG:\nSoll das EEprom an der angegebenen Adresse überschrieben werden?\n");

  type("warning no\n");  // the question does not depend on the warnings
  dialogs.answers.push_back(true);
  form2->bWrite->click();
  EXPECT_EQ(dialogs.questions.size(), 2u);
  // The frame carries the value 0xA5 and then the address 0x64, which is 100.
  EXPECT_EQ(traceEvents("WRITE 3: A5 64 09").size(), 1u);
  EXPECT_EQ(device().state().memory[100], 0xA5);

  form2->udAdrStart->setPosition(100);
  form2->udAdrEnd->setPosition(100);
  form2->bRead->click();
  EXPECT_EQ(log(), QStringList{"Adr:100 -> 0xA5 (165)"});
}

TEST_F(EepromWindowTest, TheWriteAddressStopsAt253) {
  form2->udAdress->setPosition(300);
  // The position clamps to 253, and one more click keeps it there.
  EXPECT_EQ(form2->udAdress->position(), 253);
  form2->udAdress->clickUp();
  EXPECT_EQ(form2->edAdress->text(), "253");
}

TEST_F(EepromWindowTest, ListsTheWholeImageOrReportsItMissing) {
  form2->bReadAll->click();
  const QStringList lines = log();
  ASSERT_EQ(lines.size(), 256);
  const auto& m = device().state().memory;
  for (int a = 0; a < 256; ++a) {
    EXPECT_EQ(lines[a], QString::asprintf("Adr:%d -> 0x%02X (%d)", a, m[static_cast<std::size_t>(a)], m[static_cast<std::size_t>(a)]));
  }
  // Shortening the answer by one byte replaces the whole listing with 71 dashes and one error
  // line.
  device().faults().shortBy = 1;
  form2->bReadAll->click();
  EXPECT_EQ(log(), (QStringList{QString(71, '-'), "Keine oder falsche Antwort vom Gerät !!!"}));
  EXPECT_TRUE(form2->bReadAll->isEnabled());
}

// There is no setup here, because the test needs its own simulation option before start.
class EepromStrayBytesTest : public FormFixture {};

TEST_F(EepromStrayBytesTest, ARestartsStrayBytesAreNotListedAsMemory) {
  // Each restart of the unit leaves a few stray bytes on the line, and a
  // disconnect purges nothing after it. The unit, now in operating mode,
  // answers no request: the range read must list nothing, not the stray
  // bytes taken for an echo and a value pair.
  start("fault=boot-noise");
  type("mirtak\n");
  form->bbDisconnect->click();
  form->bbDisconnect->click();
  form2->udAdrStart->setPosition(104);
  form2->udAdrEnd->setPosition(106);
  form2->bRead->click();
  EXPECT_EQ(log(), QStringList{});
}

// Wires a simulated driver, link, console and dialogs by hand, without the fixture, to check the
// window as constructed.
TEST(EepromWindowLayout, FixedSizeWithItsControls) {
  VirtualClock clock;
  sim::SimulatedDriver driver(clock);
  AdapterAccess link(driver, clock);
  RecordingConsole console;
  ScriptedDialogs dialogs;
  Session session(link, console, dialogs);
  ui::TForm2 form(session);
  EXPECT_EQ(form.size(), QSize(398, 165));
  EXPECT_EQ(form.windowTitle(), "EEprom");
  for (auto* e : {form.edAdress, form.edData, form.edAdrStart, form.edAdrEnd}) EXPECT_EQ(e->text(), "0");
  EXPECT_EQ(form.udAdrEnd->maximum(), 255);
}

}  // namespace
}  // namespace navk::test
