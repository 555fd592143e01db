#pragma once

#include <string>

namespace navk::app {

// Where both programs find the message catalogues: next to the program in
// the build tree, or where the installation puts them. When neither exists,
// the folder next to the program (no catalogue then: the texts stay as
// written).
std::string localeDir();

}  // namespace navk::app
