/*
 * Reads and edits INI text without building a tree. splitLines turns the text into byte offsets
 * for each line, parseLine classifies one line, and locate walks the lines once to find a key's
 * line or the line a missing key would follow. findValue and withValue both go through locate, so
 * reading and writing agree on which occurrence counts. withValue then splices new text in at
 * those offsets and copies every other byte.
 */
#include "settings/ini_text.h"

#include <vector>

namespace navk::ini {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

// One line of the text as offsets into it: [begin, end) is the line without
// its line ending, next is where the following line starts.
struct Line {
  std::size_t begin;
  std::size_t end;
  std::size_t next;
  bool hasLineEnd() const { return next > end; }
};

std::vector<Line> splitLines(std::string_view content) {
  std::vector<Line> lines;
  // The first line starts after a byte order mark. withValue still copies the mark, because it
  // copies content from offset zero.
  std::size_t begin = content.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
  while (begin < content.size()) {
    const std::size_t lf = content.find('\n', begin);
    if (lf == std::string_view::npos) {
      lines.push_back({begin, content.size(), content.size()});
      break;
    }
    // Only a CR right before the LF leaves the line. The lf > begin test keeps an empty line from
    // looking back into the previous line's bytes.
    const std::size_t end = (lf > begin && content[lf - 1] == '\r') ? lf - 1 : lf;
    lines.push_back({begin, end, lf + 1});
    begin = lf + 1;
  }
  return lines;
}

enum class LineKind { Other, Section, Key };

struct ParsedLine {
  LineKind kind = LineKind::Other;
  std::string_view name;
  std::size_t valueBegin = 0;  // for keys: first byte after "=" and its blanks
};

ParsedLine parseLine(std::string_view content, const Line& line) {
  const std::string_view text = content.substr(line.begin, line.end - line.begin);
  const std::string_view body = trimmed(text);
  // Blank and comment lines are Other, so locate passes over them without leaving the current
  // section.
  if (body.empty() || body.front() == ';' || body.front() == '#') return {};
  if (body.front() == '[') {
    const std::string_view inside = body.substr(1);
    // "[ Main ]x" gives "Main": the name stops at the first ']' and is then trimmed.
    return {LineKind::Section, trimmed(inside.substr(0, inside.find(']'))), 0};
  }
  // The '=' is searched for in the untrimmed line, so its offset stays valid for splicing. A line
  // without '=' is Other.
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return {};
  std::size_t valueBegin = equals + 1;
  while (valueBegin < text.size() && isBlank(text[valueBegin])) ++valueBegin;
  return {LineKind::Key, trimmed(text.substr(0, equals)), line.begin + valueBegin};
}

struct Location {
  std::optional<std::size_t> keyLine;      // the key's line
  std::optional<std::size_t> insertAfter;  // where a missing key would go
};

Location locate(std::string_view content, const std::vector<Line>& lines, std::string_view section,
                std::string_view key) {
  Location where;
  bool inSection = false;
  bool inFirstBlock = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ParsedLine parsed = parseLine(content, lines[i]);
    if (parsed.kind == LineKind::Section) {
      // Every section line decides membership afresh, so keys under a different header no longer
      // count.
      inSection = sameName(parsed.name, section);
      // Only the section's first block sets insertAfter. Later blocks are searched for the key but
      // never move the insertion point.
      inFirstBlock = inSection && !where.insertAfter;
      if (inFirstBlock) where.insertAfter = i;
    } else if (parsed.kind == LineKind::Key && inSection) {
      if (sameName(parsed.name, key)) {
        where.keyLine = i;
        return where;
      }
      if (inFirstBlock) where.insertAfter = i;
    }
  }
  return where;
}

bool isQuoted(std::string_view value) {
  return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
}

std::string_view unquoted(std::string_view value) {
  return isQuoted(value) ? value.substr(1, value.size() - 2) : value;
}

// The text that reads back as value: value itself, unless a read would take
// blanks or quotation marks off it.
std::string storedForm(std::string_view value) {
  // "a" is written bare. " a" and 'x' get double quotation marks, because a read would strip the
  // blank or the marks.
  if (trimmed(value) == value && !isQuoted(value)) return std::string(value);
  return "\"" + std::string(value) + "\"";
}

std::string_view lineEndingOf(std::string_view content) {
  const std::size_t lf = content.find('\n');
  return (lf != std::string_view::npos && lf > 0 && content[lf - 1] == '\r') ? "\r\n" : "\n";
}

bool isBlankLine(std::string_view content, const Line& line) {
  return trimmed(content.substr(line.begin, line.end - line.begin)).empty();
}

// What ends the last line when a line is added after it. LF alone would
// turn a CR at its end into a CR LF line ending and take the CR out of the
// line's text; CR LF keeps it there.
std::string_view endingFor(std::string_view content, const Line& line, std::string_view eol) {
  if (line.hasLineEnd()) return {};
  return line.end > line.begin && content[line.end - 1] == '\r' ? "\r\n" : eol;
}

}  // namespace

std::optional<std::string> findValue(std::string_view content, std::string_view section,
                                     std::string_view key) {
  // An empty name would match lines such as "[]" or "=x", whose parsed names are empty, so it is
  // reported as missing instead.
  if (section.empty() || key.empty()) return std::nullopt;
  const std::vector<Line> lines = splitLines(content);
  const Location where = locate(content, lines, section, key);
  if (!where.keyLine) return std::nullopt;
  const Line& line = lines[*where.keyLine];
  const std::size_t valueBegin = parseLine(content, line).valueBegin;
  const std::string_view raw = content.substr(valueBegin, line.end - valueBegin);
  // Blanks are trimmed before the marks come off, so blanks inside the marks survive. The length
  // cut applies to the unquoted text.
  return std::string(cutToMaxLength(unquoted(trimmed(raw))));
}

std::string_view cutToMaxLength(std::string_view text) {
  if (text.size() <= kMaxValueLength) return text;
  std::size_t cut = kMaxValueLength;
  // With a three-byte character starting at 2046, text[2047] is a continuation byte. The cut moves
  // to 2046, and the value keeps 2046 bytes.
  for (int step = 0; step < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80;
       ++step) {
    --cut;
  }
  return text.substr(0, cut);
}

bool isStorable(std::string_view section, std::string_view key, std::string_view value) {
  const auto hasLineBreak = [](std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
  };
  const auto isCleanName = [&](std::string_view name) {
    return !name.empty() && trimmed(name) == name && !hasLineBreak(name);
  };
  // key.front() is reached only after isCleanName has ruled out an empty key. A value longer than
  // the limit would read back cut, so it is refused.
  return isCleanName(section) && section.find(']') == std::string_view::npos && isCleanName(key) &&
         key.find('=') == std::string_view::npos && key.front() != '[' && key.front() != ';' &&
         key.front() != '#' && !hasLineBreak(value) && value.size() <= kMaxValueLength;
}

std::string withValue(std::string_view content, std::string_view section, std::string_view key,
                      std::string_view value) {
  const std::vector<Line> lines = splitLines(content);
  const Location where = locate(content, lines, section, key);
  const std::string_view eol = lineEndingOf(content);
  const std::string stored = storedForm(value);
  const std::string keyLine = std::string(key) + "=" + stored;
  std::string out;

  // The old text up to the value, then the new value, then the rest from the line's end, which
  // keeps the old line ending.
  if (where.keyLine) {
    const Line& line = lines[*where.keyLine];
    const std::size_t valueBegin = parseLine(content, line).valueBegin;
    out.append(content.substr(0, valueBegin));
    out.append(stored);
    out.append(content.substr(line.end));
    return out;
  }

  // Splicing at line.next places the new line after the found line's ending. endingFor supplies an
  // ending first when that line had none.
  if (where.insertAfter) {
    const Line& line = lines[*where.insertAfter];
    out.append(content.substr(0, line.next));
    out.append(endingFor(content, line, eol));
    out.append(keyLine).append(eol);
    out.append(content.substr(line.next));
    return out;
  }

  out.append(content);
  if (!lines.empty()) {
    out.append(endingFor(content, lines.back(), eol));
    if (!isBlankLine(content, lines.back())) out.append(eol);
  }
  out.append("[").append(section).append("]").append(eol);
  out.append(keyLine).append(eol);
  return out;
}

}  // namespace navk::ini
