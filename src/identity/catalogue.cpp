#include "identity/catalogue.h"

#include <cjson/cJSON.h>

#include <memory>
#include <mutex>
#include <utility>

namespace navk {
namespace {

struct JsonDeleter {
  void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using JsonTree = std::unique_ptr<cJSON, JsonDeleter>;

// cJSON keeps where the last parse failed in one program-wide variable and
// resets it at every parse, so parses in several threads (the units of a
// station run) take turns.
std::mutex parseMutex;

JsonTree parse(const std::string& text) {
  const std::lock_guard lock(parseMutex);
  return JsonTree(cJSON_Parse(text.c_str()));
}

// Keys are matched with case. cJSON_HasObjectItem returns false for any
// object that is not an object, including a null tree from a failed parse.
const cJSON* member(const cJSON* object, const char* key) {
  if (!cJSON_HasObjectItem(object, key)) return nullptr;
  return cJSON_GetObjectItemCaseSensitive(object, key);
}

// A text key whose value is no string reads as empty text.
std::string textOf(const cJSON* item) {
  return cJSON_IsString(item) && item->valuestring ? item->valuestring : "";
}

// A number key whose value is no number reads as 0; a number reads as the
// integer cJSON keeps for it.
int numberOf(const cJSON* item) { return cJSON_IsNumber(item) ? item->valueint : 0; }

bool hasId(const cJSON* entry, unsigned hardwareId) {
  const cJSON* id = member(entry, "ID");
  if (!id) return false;
  const int value = numberOf(id);
  return value >= 0 && static_cast<unsigned>(value) == hardwareId;
}

bool findEntry(const cJSON* root, unsigned hardwareId, CatalogueInfo& info) {
  const cJSON* entries = member(root, "IDS");
  if (!entries || !cJSON_IsArray(entries)) return false;
  // One pass along the array's chain: fetching entry i by its index walks
  // the chain from the start each time, quadratic in a full catalogue.
  const cJSON* entry = nullptr;
  cJSON_ArrayForEach(entry, entries) {
    if (!hasId(entry, hardwareId)) continue;
    if (const cJSON* type = member(entry, "TYP")) info.type = textOf(type);
    if (const cJSON* tk = member(entry, "TK")) info.tk = numberOf(tk);
    if (const cJSON* legend = member(entry, "LEGENDE")) info.legend = textOf(legend);
    return true;
  }
  return false;
}

}  // namespace

int lookupCatalogue(const std::string& path, unsigned hardwareId, CatalogueInfo& info, InputFile* file) {
  InputFile read = readInputFile(path, kMaxCatalogueFileBytes);
  const bool readable = read.ok();
  // cJSON refuses input nested deeper than CJSON_NESTING_LIMIT (1000), so a
  // hostile file cannot exhaust the stack; it simply gives no tree.
  const JsonTree root = readable ? parse(read.text) : JsonTree();
  if (file) {
    *file = std::move(read);
    file->text.clear();
    file->text.shrink_to_fit();
  }
  if (!readable) return kCatalogueNotFound;
  const bool found = findEntry(root.get(), hardwareId, info);
  if (const cJSON* date = member(root.get(), "DATE")) info.date = textOf(date);
  return found ? kCatalogueFound : kCatalogueNotFound;
}

int lookupCatalogue(const std::string& path, unsigned hardwareId, std::string& date,
                    std::string& type, int& tk, std::string& legend) {
  CatalogueInfo info{date, type, tk, legend};
  const int result = lookupCatalogue(path, hardwareId, info);
  date = std::move(info.date);
  type = std::move(info.type);
  tk = info.tk;
  legend = std::move(info.legend);
  return result;
}

std::string idNotFoundText() { return tr(kIdNotFoundText); }

std::string catalogueSummaryLine(int lookupResult, const CatalogueInfo& info) {
  if (lookupResult != kCatalogueFound) return idNotFoundText();
  std::string line = info.type + ", " + info.legend + ", ";
  if (info.tk != kNoTk) line += "TK=" + std::to_string(info.tk) + ", ";
  return line + info.date;
}

}  // namespace navk
