/*
 * Converts a parameter block to the Navk section of an INI settings file and back. A save collects
 * HWID, Version, every keyed entry of kParameters and the one-line Legend, then hands them to
 * ini::writeValues as one write. A load reads the file once and looks each key up in that text,
 * using an empty string or 0 where a key is absent. applySettings copies the loaded addresses into
 * a live block, and fileVersionLine formats the stored version for display.
 */
#include "settings/settings_file.h"

#include <vector>

#include "platform/i18n.h"
#include "settings/ini_file.h"
#include "settings/ini_number.h"
#include "settings/ini_text.h"

namespace navk {
namespace {

// An absent key counts as 0, so a file without some parameter keys still loads.
int numberIn(std::string_view text, const char* key) {
  const std::optional<std::string> value = ini::findValue(text, kSettingsSection, key);
  return value ? ini::parseInt(*value, 0) : 0;
}

}  // namespace

std::string commentForFile(std::string_view legend) {
  std::string line;
  for (std::size_t i = 0; i < legend.size(); ++i) {
    const char c = legend[i];
    // Skipping the CR of a pair leaves only its LF to become a blank, so "a\r\nb" becomes "a b"
    // rather than "a  b".
    if (c == '\r' && i + 1 < legend.size() && legend[i + 1] == '\n') continue;  // CR LF is one break
    line += (c == '\r' || c == '\n') ? ' ' : c;
  }
  return std::string(ini::cutToMaxLength(line));
}

bool saveSettingsFile(const std::string& path, const std::string& hardwareIdText, const ParameterBlock& block,
                      const std::string& legend, ini::FileOps& ops) {
  // HWID and Version come first. Parameters whose key is null are left out of the file.
  std::vector<ini::KeyValue> values{{"HWID", hardwareIdText}, {"Version", std::to_string(kSettingsFileVersion)}};
  for (const ParameterInfo& p : kParameters) {
    if (p.key) values.push_back({p.key, std::to_string(block[static_cast<std::size_t>(p.address)])});
  }
  values.push_back({"Legend", commentForFile(legend)});
  return ini::writeValues(path, kSettingsSection, values, ops);
}

LoadedSettings loadSettingsFile(const std::string& path) {
  LoadedSettings loaded;
  loaded.file = ini::readFile(path);
  if (!loaded.ok()) return loaded;
  // Moving the text out keeps LoadedSettings from carrying the file content. The clear gives the
  // moved-from string a defined empty state.
  const std::string text = std::move(loaded.file.text);
  loaded.file.text.clear();
  SettingsFile& f = loaded.values;
  f.hardwareId = ini::findValue(text, kSettingsSection, "HWID").value_or("");
  // lowByte keeps the low 8 bits, so a stored 396 (0x18C) loads as 140 (0x8C).
  f.version = ini::lowByte(numberIn(text, "Version"));
  for (const ParameterInfo& p : kParameters) {
    if (p.key) f.block[static_cast<std::size_t>(p.address)] = ini::lowByte(numberIn(text, p.key));
  }
  f.legend = ini::findValue(text, kSettingsSection, "Legend").value_or("");
  return loaded;
}

void applySettings(const SettingsFile& file, ParameterBlock& block) {
  // Starting at kFirstFileAddress leaves the block's lower addresses as they were.
  for (int a = kFirstFileAddress; a < kParameterCount; ++a) block[static_cast<std::size_t>(a)] = file.block[static_cast<std::size_t>(a)];
}

std::string fileVersionLine(int version) {
  // Each digit is taken on its own, so version 5 shows as "V0.05".
  return NAVK_TRF("Datei: V%d.%d%d", version / 100 % 10, version / 10 % 10, version % 10);
}

}  // namespace navk
