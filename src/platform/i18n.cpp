#include "platform/i18n.h"

#include <libintl.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace navk {

void bindCatalogue(const std::string& localeDir) {
  bindtextdomain(kTextDomain, localeDir.c_str());
  bind_textdomain_codeset(kTextDomain, "UTF-8");
}

void selectLanguage(const std::string& language) {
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

const char* tr(const char* msgid) { return dgettext(kTextDomain, msgid); }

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
