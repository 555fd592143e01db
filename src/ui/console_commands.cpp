/*
 * Recognizes console commands by searching the lower-cased log text for each command's words as
 * plain substrings. Commands are checked in table order and every one whose words all occur is
 * returned, so "warning yes no" yields WarningsOff then WarningsOn, and "no" also matches inside
 * longer words such as "know".
 */
#include "ui/console_commands.h"

#include <initializer_list>

namespace navk::ui {

namespace {

struct CommandWords {
  ConsoleCommand command;
  std::initializer_list<const char*> words;
};

const CommandWords kCommands[] = {
    {ConsoleCommand::WarningsOff, {"warning", "no"}},
    {ConsoleCommand::WarningsOn, {"warning", "yes"}},
    {ConsoleCommand::ExtendedOn, {"velko", "yes"}},
    {ConsoleCommand::ExtendedOff, {"velko", "no"}},
    {ConsoleCommand::EepromWindow, {"mirtak"}},
    {ConsoleCommand::Verbose, {"parsu"}},
};

}  // namespace

std::vector<ConsoleCommand> recognizeCommands(const QString& logText) {
  const QString text = logText.toLower();
  std::vector<ConsoleCommand> found;
  for (const CommandWords& c : kCommands) {
    bool all = true;
    for (const char* w : c.words) all = all && text.contains(QLatin1String(w));
    if (all) found.push_back(c.command);
  }
  return found;
}

}  // namespace navk::ui
