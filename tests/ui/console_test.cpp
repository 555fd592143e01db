/*
 * Drives the console log the operator types into. recognizeCommands maps a text to commands, and
 * keys typed through the fixture show each command's effect on the session flags, the stored
 * preferences, the window width and the EEPROM window. Persistence is checked by destroying the
 * window and calling start again, which reuses the same preference file.
 */
#include <QGroupBox>
#include <QPushButton>
#include <QTest>

#include "form_fixture.h"
#include "ui/console_commands.h"

namespace navk::test {
namespace {

using ui::ConsoleCommand;

// The table shows matching that ignores case and word order, even inside words: "velko nope"
// yields ExtendedOff because "nope" holds "no", and "warning no yes" yields both answers in table
// order, Off before On.
TEST(ConsoleCommands, EveryCommandWhoseWordsOccurRunsInTableOrder) {
  struct Case {
    const char* text;
    std::vector<ConsoleCommand> commands;
  };
  const Case cases[] = {
      {"", {}},
      {"nothing to see", {}},
      {"Warning no", {ConsoleCommand::WarningsOff}},
      {"WARNING YES", {ConsoleCommand::WarningsOn}},
      {"yes\nwarning", {ConsoleCommand::WarningsOn}},  // any order, any line
      {"warning no yes", {ConsoleCommand::WarningsOff, ConsoleCommand::WarningsOn}},
      {"velkoyes", {ConsoleCommand::ExtendedOn}},  // inside longer words too
      {"velko nope", {ConsoleCommand::ExtendedOff}},
      {"a mirtak b", {ConsoleCommand::EepromWindow}},
      {"parsu", {ConsoleCommand::Verbose}},
  };
  // Streaming the text names the failing case.
  for (const Case& c : cases) EXPECT_EQ(ui::recognizeCommands(c.text), c.commands) << c.text;
}

using ConsoleTest = FormFixture;

TEST_F(ConsoleTest, WarningCommandsSwitchAndStoreTheFlag) {
  start();
  type("Warning no\n");
  EXPECT_EQ(log().first(), "Warnhinweise wurden deaktiviert !");
  EXPECT_FALSE(form->session().flags.warningsEnabled);
  // Reading the INI file directly shows the flag reached disk, not only the session.
  EXPECT_EQ(QSettings(prefsFile(), QSettings::IniFormat).value("Warning").toInt(), 0);

  // One text with both answers ends with warnings on: both run, in order.
  form->Memo1->setPlainText("warning no yes");
  // The whole text was replaced, so this Return alone runs both commands.
  type("\n");
  EXPECT_TRUE(form->session().flags.warningsEnabled);
  EXPECT_EQ(log().first(), "Warnhinweise wurden aktiviert !");
  EXPECT_EQ(QSettings(prefsFile(), QSettings::IniFormat).value("Warning").toInt(), 1);
}

TEST_F(ConsoleTest, ExtendedModeWidensTheWindowAndSurvivesARestart) {
  start();
  type("velko yes\n");
  EXPECT_EQ(form->outerWidth(), ui::TForm1::kExtendedWidth);
  EXPECT_TRUE(form->gbSetup->isVisibleTo(form.get()));
  EXPECT_EQ(log().first(), "...wurde aktiviert !");
  // Resetting destroys the window. The second start keeps the existing preference store, so the
  // extended width must come from the stored flag.
  form.reset();
  start();
  EXPECT_TRUE(form->session().flags.extendedMode);
  EXPECT_EQ(form->outerWidth(), ui::TForm1::kExtendedWidth);
  type("velko no\n");
  EXPECT_EQ(form->outerWidth(), ui::TForm1::kNormalWidth);
  EXPECT_FALSE(form->gbID->isVisibleTo(form.get()));
  EXPECT_EQ(log().first(), "...wurde deaktiviert !");
}

TEST_F(ConsoleTest, EepromWindowWordStaysAndOpensTheWindowOnEveryKey) {
  start();
  type("mirtak");
  EXPECT_FALSE(form2->isVisible()) << "the command acts on the key after its last letter";
  type(" ");
  EXPECT_TRUE(form2->isVisible());
  EXPECT_TRUE(form->Memo1->toPlainText().contains("mirtak"));
  // The word stays in the text after the hide, so any next key opens the window again.
  form2->hide();
  type("x");
  EXPECT_TRUE(form2->isVisible());
}

TEST_F(ConsoleTest, DoubleClickClearsAndPlainTypingChangesNothing) {
  start();
  ASSERT_FALSE(log().isEmpty());
  const bool warnings = form->session().flags.warningsEnabled;
  type("hello ");
  EXPECT_EQ(form->session().flags.warningsEnabled, warnings);
  // A plain text edit receives mouse events through its viewport, so the double-click goes there.
  QTest::mouseDClick(form->Memo1->viewport(), Qt::LeftButton);
  EXPECT_TRUE(log().isEmpty());
}

TEST_F(ConsoleTest, ParsuTurnsVerboseOutputOnForThisRunOnly) {
  start();
  type("parsu\n");
  EXPECT_EQ(log().first(), "Datenausgabe1 wurde temporär aktiviert !");
  EXPECT_TRUE(form->session().flags.verboseOutput);
  // Verbose output is never stored, so the rebuilt window starts with it off.
  form.reset();
  start();
  EXPECT_FALSE(form->session().flags.verboseOutput);
}

}  // namespace
}  // namespace navk::test
