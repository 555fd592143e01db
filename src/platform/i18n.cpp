#include "platform/i18n.h"

#include <langinfo.h>
#include <libintl.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace navk {

void bindCatalogue(const std::string& localeDir) {
  bindtextdomain(kTextDomain, localeDir.c_str());
  bind_textdomain_codeset(kTextDomain, "UTF-8");
}

namespace {

// The C library's own texts (strerror: "Die Datei ist zu groß") come from
// its catalogue in the character set of LC_CTYPE; under the "C" default the
// letters outside ASCII are lost ("Ger?t", "gross"). Ours are UTF-8, so
// theirs must be too: the user's character type when it is UTF-8, else C's
// UTF-8 variant.
// LC_NUMERIC stays "C", so numbers that machines read keep their point.
void selectUtf8CharacterType() {
  if (std::setlocale(LC_CTYPE, "") && std::string_view(nl_langinfo(CODESET)) == "UTF-8") return;
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

void selectLanguage(const std::string& language) {
  selectUtf8CharacterType();
  // gettext ignores LANGUAGE while the message locale is plain "C"; a UTF-8
  // variant keeps the texts' encoding and lets the language choice count.
  if (!std::setlocale(LC_MESSAGES, "")) std::setlocale(LC_MESSAGES, "C.UTF-8");
  const char* current = std::setlocale(LC_MESSAGES, nullptr);
  if (current && (std::string(current) == "C" || std::string(current) == "POSIX")) {
    std::setlocale(LC_MESSAGES, "C.UTF-8");
  }
  setenv("LANGUAGE", language.c_str(), 1);
  // Catalogues already loaded for another language are dropped.
  textdomain(textdomain(nullptr));
}

namespace {
// "de,en": the first is the language of the texts.
constexpr std::string_view kLanguages = NAVK_LANGUAGES;
}  // namespace

std::string defaultLanguage() { return std::string(kLanguages.substr(0, kLanguages.find(','))); }

std::string languageProblem(const std::string& language) {
  std::string_view rest = kLanguages;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    if (rest.substr(0, comma) == language) return "";
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  std::string known(kLanguages);
  for (std::size_t at = known.find(','); at != std::string::npos; at = known.find(',', at + 2)) known.replace(at, 1, ", ");
  return "unknown language '" + language + "' (languages: " + known + ")";
}

const char* tr(const char* msgid) { return dgettext(kTextDomain, msgid); }

const char* trn(const char* singular, const char* plural, unsigned long n) {
  return dngettext(kTextDomain, singular, plural, n);
}

std::string strprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    std::vector<char> buf(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    out.assign(buf.data(), static_cast<std::size_t>(n));
  }
  va_end(args);
  return out;
}

}  // namespace navk
