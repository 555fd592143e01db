#include "settings/settings_file.h"

#include "platform/i18n.h"
#include "settings/ini_file.h"
#include "settings/ini_number.h"

namespace navk {

bool saveSettingsFile(const std::string& path, const std::string& hardwareIdText, const ParameterBlock& block,
                      const std::string& legend, ini::FileOps& ops) {
  if (!ini::writeString(path, kSettingsSection, "HWID", hardwareIdText, ops)) return false;
  if (!ini::writeString(path, kSettingsSection, "Version", std::to_string(kSettingsFileVersion), ops)) return false;
  for (const ParameterInfo& p : kParameters) {
    if (!p.key) continue;
    if (!ini::writeString(path, kSettingsSection, p.key, std::to_string(block[static_cast<std::size_t>(p.address)]), ops)) {
      return false;
    }
  }
  return ini::writeString(path, kSettingsSection, "Legend", legend, ops);
}

SettingsFile loadSettingsFile(const std::string& path) {
  SettingsFile f;
  f.hardwareId = ini::readString(path, kSettingsSection, "HWID", "");
  f.version = ini::lowByte(ini::readInt(path, kSettingsSection, "Version", 0));
  for (const ParameterInfo& p : kParameters) {
    if (p.key) f.block[static_cast<std::size_t>(p.address)] = ini::lowByte(ini::readInt(path, kSettingsSection, p.key, 0));
  }
  f.legend = ini::readString(path, kSettingsSection, "Legend", "");
  return f;
}

void applySettings(const SettingsFile& file, ParameterBlock& block) {
  for (int a = kFirstFileAddress; a < kParameterCount; ++a) block[static_cast<std::size_t>(a)] = file.block[static_cast<std::size_t>(a)];
}

std::string fileVersionLine(int version) {
  return strprintf("Datei: V%d.%d%d", version / 100 % 10, version / 10 % 10, version % 10);
}

}  // namespace navk
