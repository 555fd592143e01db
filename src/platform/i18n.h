#pragma once

#include <string>

namespace navk {

// Message texts pass through the GNU gettext catalogue of the text domain
// "default" before they are shown or logged, and are formatted printf-style
// after translation.
constexpr const char* kTextDomain = "default";

// Points the text domain at a folder of <lang>/LC_MESSAGES/default.mo files.
void bindCatalogue(const std::string& localeDir);
// Selects the language of the messages ("de").
void selectLanguage(const std::string& language);

// The language the texts are written in, which both programs use unless
// another one is chosen.
std::string defaultLanguage();
// Empty when the build made a catalogue for the language, else why it cannot
// be chosen (naming the languages that can).
std::string languageProblem(const std::string& language);

// The translated text (the text itself when the catalogue has none).
const char* tr(const char* msgid);
// The translated text for a count n: the catalogue's form for n, which
// depends on the language (English has one for 1 and one for the rest);
// without a translation the singular for 1 and the plural otherwise.
const char* trn(const char* singular, const char* plural, unsigned long n);

// printf-style formatting into a std::string.
std::string strprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Translate, then format. The format must be a literal that xgettext sees.
#define NAVK_TRF(msgid, ...) ::navk::strprintf(::navk::tr(msgid), __VA_ARGS__)
// The same for a text whose words depend on the count n.
#define NAVK_TRFN(singular, plural, n, ...) ::navk::strprintf(::navk::trn(singular, plural, n), __VA_ARGS__)

}  // namespace navk

// Marks a text for the catalogue without translating it here: window texts
// are translated once, when the window is created.
#define N_(text) text
