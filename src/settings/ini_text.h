#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace navk::ini {

// The INI text form of settings files, read and edited in memory:
// - "[name]" starts a section; the name ends at the first "]" (or at the
//   end of the line when there is none) and blanks around it are dropped;
// - "name=value" is a key of the section above it; keys before the first
//   section belong to none and are never found;
// - lines whose first non-blank character is ";" or "#" are comments;
// - section and key names are compared without regard to ASCII case;
// - a key is looked for in every block of its section, and when it occurs
//   more than once the first occurrence counts;
// - lines end with LF or CR LF; a CR that is not followed by LF is part of
//   its line; a UTF-8 byte order mark before the first line is ignored.
// Blanks are spaces and tabs.

// Longest text a value read returns; longer values are cut, at the start of
// a UTF-8 sequence so that no character is split.
constexpr std::size_t kMaxValueLength = 2047;

// text cut to kMaxValueLength bytes, as a read cuts a value. A UTF-8
// continuation byte (10xxxxxx) at the cut means a character is split; the
// cut moves back to its first byte, at most three bytes, the longest such
// tail.
std::string_view cutToMaxLength(std::string_view text);

// The value of key in section, without the blanks around it and without
// the quotation marks, double or single, that enclose all of it; nothing
// when the key is missing.
std::optional<std::string> findValue(std::string_view content, std::string_view section,
                                     std::string_view key);

// Whether section, key and value can be written so that they read back as
// themselves: names must be non-empty, free of line breaks and of blanks at
// either end; a section name must not hold "]" and a key name must not hold
// "=" or start with "[", ";" or "#"; a value must not hold line breaks and
// must not be longer than kMaxValueLength. (Blanks at the ends of a value
// and enclosing quotation marks are no obstacle: see withValue.)
bool isStorable(std::string_view section, std::string_view key, std::string_view value);

// content with key in section set to value, every other byte kept:
// - an existing key keeps its line up to the value (its spelling, the blanks
//   around "=") and its line ending; only the value text changes;
// - a missing key is added after the last key line of the section's first
//   block, or right after the section line when the block has no keys, so
//   that blank lines and comments that lead into the next section stay
//   where they are;
// - a missing section is added at the end, after one blank line unless the
//   text is empty or already ends with a blank line;
// - lines written get the line ending of the text's first line (LF when it
//   has none); a last line without a line ending gets one when a line is
//   added after it, CR LF when it ends with a CR, so that this CR stays a
//   part of the line;
// - a value that a read would change (blanks at either end, quotation marks
//   around all of it) is written inside double quotation marks, which the
//   read takes off again; any other value is written as it is.
// See isStorable for the values that fit at all.
std::string withValue(std::string_view content, std::string_view section, std::string_view key,
                      std::string_view value);

}  // namespace navk::ini
