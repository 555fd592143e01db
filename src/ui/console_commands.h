#pragma once

#include <QString>
#include <vector>

namespace navk::ui {

// The words typed into the console log that switch the program.
enum class ConsoleCommand {
  WarningsOff,   // "warning" and "no"
  WarningsOn,    // "warning" and "yes"
  ExtendedOn,    // "velko" and "yes"
  ExtendedOff,   // "velko" and "no"
  EepromWindow,  // "mirtak"
  Verbose,       // "parsu"
};

// Every command whose words all occur in the text (lower-cased, anywhere,
// also inside longer words), in the order they are carried out.
std::vector<ConsoleCommand> recognizeCommands(const QString& logText);

}  // namespace navk::ui
