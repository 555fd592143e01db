#pragma once

// The texts of a message catalogue, compiled or in PO form, and a search
// for the program's German texts in what a run in another language showed.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace navk::test {

// One entry of a catalogue: the German text and its translation. The forms
// of a text with plural forms are separated by '\0', as the catalogue keeps
// them.
struct CatalogueEntry {
  std::string msgid;
  std::string msgstr;
};

// The entries of a .mo file built here (in this machine's byte order); the
// header entry left out. Empty when the file cannot be read.
inline std::vector<CatalogueEntry> readCatalogue(const std::string& moPath) {
  std::ifstream in(moPath, std::ios::binary);
  const std::string mo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto word = [&mo](std::size_t at) {
    std::uint32_t w = 0;
    if (at + 4 <= mo.size()) std::memcpy(&w, mo.data() + at, 4);
    return static_cast<std::size_t>(w);
  };
  const auto text = [&mo, &word](std::size_t table, std::size_t i) {
    const std::size_t length = word(table + 8 * i), offset = word(table + 8 * i + 4);
    return offset + length <= mo.size() ? mo.substr(offset, length) : std::string();
  };
  std::vector<CatalogueEntry> entries;
  const std::size_t count = word(8), originals = word(12), translations = word(16);
  for (std::size_t i = 0; i < count; ++i) {
    CatalogueEntry e{text(originals, i), text(translations, i)};
    if (!e.msgid.empty()) entries.push_back(std::move(e));
  }
  return entries;
}

// The entries of a catalogue in PO form, the obsolete ones ("#~") as well:
// the catalogue the build merged keeps a text the sources no longer mark
// for translation as obsolete, so that it is still known as the program's
// text. The header entry is left out.
inline std::vector<CatalogueEntry> readPoCatalogue(const std::string& poPath) {
  std::ifstream in(poPath);
  std::vector<CatalogueEntry> entries;
  CatalogueEntry entry;
  std::string* field = nullptr;  // what a continuation line adds to
  bool pluralId = false, pluralStr = false;
  const auto finish = [&] {
    if (!entry.msgid.empty()) entries.push_back(entry);
    entry = {};
    field = nullptr;
    pluralId = pluralStr = false;
  };
  // The text between the first and the last quote, its escapes resolved.
  const auto unquoted = [](const std::string& line) {
    std::string out;
    const std::size_t first = line.find('"'), last = line.rfind('"');
    for (std::size_t i = first + 1; first != std::string::npos && i < last; ++i) {
      if (line[i] != '\\' || i + 1 >= last) {
        out += line[i];
        continue;
      }
      const char c = line[++i];
      out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return out;
  };
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("#~ ", 0) == 0) line.erase(0, 3);
    if (line.empty()) {
      finish();
    } else if (line.rfind("msgid_plural ", 0) == 0) {
      entry.msgid += '\0';
      field = &entry.msgid;
      pluralId = true;
      entry.msgid += unquoted(line);
    } else if (line.rfind("msgid ", 0) == 0) {
      if (!entry.msgstr.empty() || pluralStr) finish();
      field = &entry.msgid;
      entry.msgid += unquoted(line);
    } else if (line.rfind("msgstr", 0) == 0) {
      if (pluralStr) entry.msgstr += '\0';
      pluralStr = pluralId;
      field = &entry.msgstr;
      entry.msgstr += unquoted(line);
    } else if (line.front() == '"' && field) {
      *field += unquoted(line);
    }
  }
  finish();
  return entries;
}

// The parts of the German texts that output in the catalogue's language must
// not hold: each German text whose translation differs, cut at its printf
// directives and line breaks into the pieces that output holds literally.
// Pieces without a letter, and pieces that a translation of the same text
// holds as well ("Block" of "Block %d von %d"), are left out: they say
// nothing about the language.
class GermanTexts {
 public:
  explicit GermanTexts(const std::vector<CatalogueEntry>& catalogue) {
    static const std::regex directive(R"(%[-+ #0']*[0-9]*(\.[0-9]+)?(hh|h|ll|l|z)?[diouxXcsfeEgGp%]|\n|\0)");
    for (const CatalogueEntry& e : catalogue) {
      if (e.msgid == e.msgstr) continue;
      const std::string msgid = e.msgid;
      for (std::sregex_token_iterator it(msgid.begin(), msgid.end(), directive, -1), end; it != end; ++it) {
        const std::string piece = trimmed(*it);
        if (hasLetter(piece) && e.msgstr.find(piece) == std::string::npos) pieces_.push_back(piece);
      }
    }
  }

  std::size_t size() const { return pieces_.size(); }

  // The first piece found in text where it stands as a word of its own, not
  // as part of a longer one; empty when none is found.
  std::string findIn(std::string_view text) const {
    for (const std::string& piece : pieces_) {
      for (std::size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + 1)) {
        const bool startsWord = !isLetter(piece.front()) || at == 0 || !isLetter(text[at - 1]);
        const std::size_t after = at + piece.size();
        const bool endsWord = !isLetter(piece.back()) || after == text.size() || !isLetter(text[after]);
        if (startsWord && endsWord) return piece;
      }
    }
    return {};
  }

 private:
  // Letters of any language: an umlaut is a byte above 0x7F in UTF-8.
  static bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) > 0x7F;
  }
  static bool hasLetter(const std::string& s) {
    for (char c : s) {
      if (isLetter(c)) return true;
    }
    return false;
  }
  static std::string trimmed(const std::string& s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
  }

  std::vector<std::string> pieces_;
};

}  // namespace navk::test
