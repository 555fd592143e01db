#pragma once

#include <string>
#include <string_view>

#include "common/version.h"
#include "device/parameter_block.h"
#include "platform/input_file.h"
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

// Writes the keys in their fixed order, HWID, Version, the twenty parameter
// keys, Legend, in one replacement of the file: afterwards it holds either
// all of them or, when the save failed (false), what it held before. The
// comment is one line: each line break in it (CR LF, CR or LF) is written
// as a blank, and it is cut to the longest value a load reads.
bool saveSettingsFile(const std::string& path, const std::string& hardwareIdText, const ParameterBlock& block,
                      const std::string& legend, ini::FileOps& ops = ini::FileOps::system());

// The comment as a save writes it.
std::string commentForFile(std::string_view legend);

// A settings file as loaded: the values, when the file could be read.
struct LoadedSettings {
  InputFile file;  // how reading went; its text is not kept
  SettingsFile values;
  bool ok() const { return file.ok(); }
};

// Reads every key, with its default where it is missing or no number: every
// file that can be read is accepted. A path that names no regular file, a
// file above the size limit and one that cannot be read load nothing; the
// reason is in file (inputProblemText says it to the operator).
LoadedSettings loadSettingsFile(const std::string& path);

// Puts the file's addresses 8..27 into the block; 0..7 stay as they are.
void applySettings(const SettingsFile& file, ParameterBlock& block);

// "Datei: V1.40" (translated) from the version's hundreds, tens and units
// digits.
std::string fileVersionLine(int version);

}  // namespace navk
