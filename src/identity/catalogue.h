#pragma once

#include <cstddef>
#include <string>

#include "platform/i18n.h"
#include "platform/input_file.h"

namespace navk {

// The ID catalogue is a JSON file that names the device type, the optional
// temperature coefficient (TK) and a legend for each hardware ID, together
// with the catalogue's date.

// The largest catalogue file taken. Every one of the 65536 hardware IDs with
// a type and a legend of 255 characters each comes to about 37 MB.
constexpr std::size_t kMaxCatalogueFileBytes = 64 * kMebibyte;

// Callers start TK with this value; it stays so when the entry has no TK.
constexpr int kNoTk = -1;

// Result codes of lookupCatalogue.
constexpr int kCatalogueFound = 0;
constexpr int kCatalogueNotFound = -1;

// The texts a lookup fills in. Every field is in/out: the caller initialises
// it and the lookup overwrites only what the catalogue holds.
struct CatalogueInfo {
  std::string date;
  std::string type;
  int tk = kNoTk;
  std::string legend;
};

// Looks hardwareId up in the catalogue file at path. The file is read and
// parsed anew at every call, and its entries are gone through once. Returns
// kCatalogueFound when an entry with this ID exists (the first one in file
// order wins) and kCatalogueNotFound for an unknown ID or a missing,
// unreadable, oversized or malformed file. The date is copied whenever the
// file holds one, even when the ID is not found. When file is given it
// tells how reading went (its text is not kept), so that a caller can say
// that the path names no file at all.
int lookupCatalogue(const std::string& path, unsigned hardwareId, CatalogueInfo& info,
                    InputFile* file = nullptr);

// The same lookup with the four results as separate in/out values.
int lookupCatalogue(const std::string& path, unsigned hardwareId, std::string& date,
                    std::string& type, int& tk, std::string& legend);

// The line that describes a lookup's outcome: "type, legend, date", with
// ", TK=<n>" before the date when the entry has a TK, or idNotFoundText()
// when the lookup failed.
std::string catalogueSummaryLine(int lookupResult, const CatalogueInfo& info);

constexpr const char* kIdNotFoundText = N_("Die ID wurde NICHT gefunden!!!");
// kIdNotFoundText in the chosen language.
std::string idNotFoundText();

}  // namespace navk
