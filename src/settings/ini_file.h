#pragma once

#include <string>
#include <string_view>

#include "settings/atomic_file.h"

namespace navk::ini {

// Settings files in INI form, read and written one key at a time with the
// behaviour of profile files (see ini_text.h for the text form and
// ini_number.h for numbers). Every call reads the file anew.

// The value of key in section (names compared without regard to case),
// without surrounding blanks and enclosing quotation marks, cut to
// kMaxValueLength; defaultValue when the file or the key is missing.
std::string readString(const std::string& file, std::string_view section, std::string_view key,
                       std::string_view defaultValue);

// The value of key in section as a number by parseInt; defaultValue when the
// file or the key is missing or the value is no number.
int readInt(const std::string& file, std::string_view section, std::string_view key,
            int defaultValue);

// Sets key in section to value and leaves every other byte of the file as
// it was (see withValue for where new keys and sections go). A missing file
// is created as "[section]\nkey=value\n" with LF line endings, the native
// convention here. The file is replaced atomically (replaceFileAtomically),
// so a failure leaves it unchanged.
// Returns false, without changing anything, when the file cannot be read or
// replaced (read-only file, missing directory, full disk) or when the names
// or the value cannot be stored (isStorable).
[[nodiscard]] bool writeString(const std::string& file, std::string_view section,
                               std::string_view key, std::string_view value,
                               FileOps& ops = FileOps::system());

// The translated message for a failed writeString:
// "nach <file> kann nicht geschrieben werden".
std::string cannotWriteMessage(const std::string& file);

}  // namespace navk::ini
