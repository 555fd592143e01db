// The ID catalogue look-up, compared with a look-up that fetches each entry
// by its index, the way the catalogue's description words it.
#include <cjson/cJSON.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz_support.h"
#include "identity/catalogue.h"

using namespace navk;

namespace {

struct Expected {
  bool found = false;
  CatalogueInfo info{"date?", "type?", 999, "legend?"};
};

const cJSON* member(const cJSON* object, const char* key) {
  return cJSON_HasObjectItem(object, key) ? cJSON_GetObjectItemCaseSensitive(object, key) : nullptr;
}
std::string text(const cJSON* item) { return cJSON_IsString(item) && item->valuestring ? item->valuestring : ""; }
int number(const cJSON* item) { return cJSON_IsNumber(item) ? item->valueint : 0; }

Expected byIndex(const std::string& json, unsigned id) {
  Expected e;
  cJSON* root = cJSON_Parse(json.c_str());
  const cJSON* ids = member(root, "IDS");
  if (ids && cJSON_IsArray(ids)) {
    for (int i = 0; i < cJSON_GetArraySize(ids); ++i) {
      const cJSON* entry = cJSON_GetArrayItem(ids, i);
      const cJSON* entryId = member(entry, "ID");
      if (!entryId || number(entryId) < 0 || static_cast<unsigned>(number(entryId)) != id) continue;
      if (const cJSON* t = member(entry, "TYP")) e.info.type = text(t);
      if (const cJSON* t = member(entry, "TK")) e.info.tk = number(t);
      if (const cJSON* t = member(entry, "LEGENDE")) e.info.legend = text(t);
      e.found = true;
      break;
    }
  }
  if (const cJSON* date = member(root, "DATE")) e.info.date = text(date);
  cJSON_Delete(root);
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::MemoryFile file;
  FuzzedDataProvider provider(data, size);
  const unsigned id = provider.ConsumeIntegral<std::uint16_t>();
  const std::string json = provider.ConsumeRemainingBytesAsString();
  file.set(json);

  CatalogueInfo info{"date?", "type?", 999, "legend?"};
  InputFile read;
  const int result = lookupCatalogue(file.path(), id, info, &read);
  FUZZ_CHECK(read.ok());
  FUZZ_CHECK(result == kCatalogueFound || result == kCatalogueNotFound);

  const Expected expected = byIndex(json, id);
  FUZZ_CHECK((result == kCatalogueFound) == expected.found);
  FUZZ_CHECK(info.date == expected.info.date && info.type == expected.info.type && info.tk == expected.info.tk &&
             info.legend == expected.info.legend);
  if (result != kCatalogueFound) FUZZ_CHECK(catalogueSummaryLine(result, info) == kIdNotFoundText);
  return 0;
}
