#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/input_file.h"
#include "settings/atomic_file.h"

namespace navk::ini {

// Settings files in INI form, with the behaviour of profile files (see
// ini_text.h for the text form and ini_number.h for numbers).

// The largest settings file taken. Ours are under 1 KB; the limit leaves
// room for a file shared with other tools.
constexpr std::size_t kMaxFileBytes = 16 * kMebibyte;

// The whole file, for reading values with findValue.
InputFile readFile(const std::string& file);

struct KeyValue {
  std::string_view key;
  std::string value;
};

// Sets each key of section to its value, in the given order, and leaves
// every other byte of the file as it was (see withValue for where new keys
// and sections go). All values go into the text in memory first, and the
// file is then given the new text in one replacement (replaceFileContent):
// it holds either all of them or, after a failure, what it held before. A
// missing file is created as "[section]\n" and the keys, with LF line
// endings, the native convention here.
// Returns false, without changing anything, when the file cannot be read or
// replaced (read-only file, missing folder, full disk, no regular file), or
// when a name or a value cannot be stored (isStorable).
[[nodiscard]] bool writeValues(const std::string& file, std::string_view section,
                               std::span<const KeyValue> values, FileOps& ops = FileOps::system());

// The translated message for a failed writeValues:
// "nach <file> kann nicht geschrieben werden".
std::string cannotWriteMessage(const std::string& file);

}  // namespace navk::ini
