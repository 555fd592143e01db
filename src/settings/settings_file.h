#pragma once

#include <string>

#include "common/version.h"
#include "device/parameter_block.h"
#include "settings/atomic_file.h"

namespace navk {

constexpr const char* kSettingsSection = "Navk";
constexpr int kSettingsFileVersion = kProgramVersion;  // 140 for 1.40

// What a settings file holds: the hardware-ID label as shown, the version of
// the program that wrote it, parameter addresses 8..27 and the comment.
struct SettingsFile {
  std::string hardwareId;
  int version = 0;  // low 8 bits of the stored number
  ParameterBlock block{};  // only addresses 8..27 are filled
  std::string legend;
};

// Writes the keys in their fixed order, each as its own update of the file:
// HWID, Version, the twenty parameter keys, Legend. Stops at the first key
// that cannot be written (the keys before it stay written) and returns false.
bool saveSettingsFile(const std::string& path, const std::string& hardwareIdText, const ParameterBlock& block,
                      const std::string& legend, ini::FileOps& ops = ini::FileOps::system());

// Reads every key, with its default where it is missing or no number. Every
// file is accepted.
SettingsFile loadSettingsFile(const std::string& path);

// Puts the file's addresses 8..27 into the block; 0..7 stay as they are.
void applySettings(const SettingsFile& file, ParameterBlock& block);

// "Datei: V1.40" from the version's hundreds, tens and units digits.
std::string fileVersionLine(int version);

}  // namespace navk
