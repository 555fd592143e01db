#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "device/parameter_block.h"
#include "settings/preference_store.h"

namespace navk {

// The key path as the operator's documentation names it.
extern const char* const kPreferencesKeyPath;

// A preference that cannot be written, or a key that cannot be made; its
// text is shown as it is.
class PreferenceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the preferences carry from one run to the next.
struct Preferences {
  std::uint32_t comPort = 1;
  int comPortIndex = 0;
  bool warningsEnabled = true;
  bool extendedMode = false;
  std::array<std::optional<std::uint8_t>, kParameterCount> setup{};  // only the stored bytes
  std::string idPath = "ID.txt";
  std::string language;  // of the window's texts; empty: the texts as written
};

// What the start-up read found.
struct PreferencesRead {
  Preferences values;
  // For the operator, once, when a value could not be read: "Konnte Daten
  // für '<name>' nicht holen" (unreadable or malformed key) or "Ungültiger
  // Datentyp für '<name>'". The values are then all defaults, and the key's
  // content is set aside before the next write replaces it: ending the
  // program instead would lock the operator out of the tool.
  std::string problem;
};

// Reads the key, creating it empty when it does not exist yet. Throws
// PreferenceError only when the key cannot be made.
PreferencesRead readPreferences(PreferenceStore& store);

// Writes the port choice, all 28 block bytes, the ID-file path and the
// window's language in one write of the store. Throws PreferenceError
// ("Konnte Daten für '<name>' nicht setzen") naming the first value that
// could not be stored.
void writePreferences(PreferenceStore& store, std::uint32_t comPort, int comPortIndex, const ParameterBlock& block,
                      const std::string& idPath, const std::string& language);

// The console commands store "Warning" and "Admin" themselves, as 0 or 1.
void writeSwitch(PreferenceStore& store, const char* name, bool on);

}  // namespace navk
