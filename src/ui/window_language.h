#pragma once

#include <string>

namespace navk::ui {

// Selects the language of the program's messages and of Qt's own texts in
// the standard dialogs (the buttons of a message box, the file dialogs),
// from the translations Qt's installation holds. Until it is called, Qt's
// texts are English whatever the system's locale.
void selectWindowLanguage(const std::string& language);

}  // namespace navk::ui
