// The console log's own handlers: clearing it, and the typed commands.
#include "platform/i18n.h"
#include "settings/preferences.h"
#include "ui/console_commands.h"
#include "ui/form1.h"
#include "ui/form2.h"

namespace navk::ui {

void TForm1::Memo1DblClick() { console_->clear(); }

void TForm1::Memo1KeyDown() {
  // The text is taken once, before any command changes it; every command
  // whose words it holds runs, in table order.
  const std::vector<ConsoleCommand> commands = recognizeCommands(Memo1->toPlainText());
  if (runner_->busy()) {
    // The running operation reads the flags: the commands wait for its end.
    if (!commands.empty()) pendingCommands_ = commands;
    return;
  }
  runConsoleCommands(commands);
}

void TForm1::runConsoleCommands(const std::vector<ConsoleCommand>& commands) {
  ProgramFlags& flags = session_->flags;
  try {
    for (ConsoleCommand c : commands) {
      switch (c) {
        case ConsoleCommand::WarningsOff:
          writeSwitch(preferences_, "Warning", false);
          flags.warningsEnabled = false;
          console_->clear();
          console_->append(navk::tr("Warnhinweise wurden deaktiviert !"));
          break;
        case ConsoleCommand::WarningsOn:
          writeSwitch(preferences_, "Warning", true);
          flags.warningsEnabled = true;
          console_->clear();
          console_->append(navk::tr("Warnhinweise wurden aktiviert !"));
          break;
        case ConsoleCommand::ExtendedOn:
          flags.extendedMode = true;
          writeSwitch(preferences_, "Admin", true);
          setExtendedMode(true);
          console_->clear();
          console_->append(navk::tr("...wurde aktiviert !"));
          break;
        case ConsoleCommand::ExtendedOff:
          flags.extendedMode = false;
          writeSwitch(preferences_, "Admin", false);
          setExtendedMode(false);
          console_->clear();
          console_->append(navk::tr("...wurde deaktiviert !"));
          break;
        case ConsoleCommand::EepromWindow:
          if (form2_) {
            form2_->show();
            form2_->raise();
            form2_->activateWindow();
          }
          break;
        case ConsoleCommand::Verbose:
          flags.verboseOutput = true;
          console_->clear();
          console_->append(navk::tr("Datenausgabe1 wurde temporär aktiviert !"));
          break;
      }
    }
  } catch (const PreferenceError& e) {
    // The rest of the key event is abandoned.
    dialogs_.error(e.what());
  }
}

}  // namespace navk::ui
