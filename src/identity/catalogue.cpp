#include "identity/catalogue.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace navk {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Reads the whole file, or nothing when it cannot be read or holds more than
// kMaxCatalogueFileBytes. The size is checked up front, and reading also
// stops as soon as more than the limit has come in, so that files whose
// size the system does not report (pipes, device files) cannot make the
// lookup run unbounded.
std::optional<std::string> readCatalogueText(const std::string& path) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  if (std::fseek(file.get(), 0, SEEK_END) == 0) {
    const long size = std::ftell(file.get());
    if (size > static_cast<long>(kMaxCatalogueFileBytes)) return std::nullopt;
    std::rewind(file.get());
  }
  std::string text;
  char chunk[64 * 1024];
  while (true) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
    text.append(chunk, got);
    if (text.size() > kMaxCatalogueFileBytes) return std::nullopt;
    if (got < sizeof chunk) break;
  }
  if (std::ferror(file.get())) return std::nullopt;
  return text;
}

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
  const int count = cJSON_GetArraySize(entries);
  for (int index = 0; index < count; ++index) {
    const cJSON* entry = cJSON_GetArrayItem(entries, index);
    if (!hasId(entry, hardwareId)) continue;
    if (const cJSON* type = member(entry, "TYP")) info.type = textOf(type);
    if (const cJSON* tk = member(entry, "TK")) info.tk = numberOf(tk);
    if (const cJSON* legend = member(entry, "LEGENDE")) info.legend = textOf(legend);
    return true;
  }
  return false;
}

}  // namespace

int lookupCatalogue(const std::string& path, unsigned hardwareId, CatalogueInfo& info) {
  const std::optional<std::string> text = readCatalogueText(path);
  if (!text) return kCatalogueNotFound;
  // cJSON refuses input nested deeper than CJSON_NESTING_LIMIT (1000), so a
  // hostile file cannot exhaust the stack; it simply gives no tree.
  const JsonTree root = parse(*text);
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

std::string catalogueSummaryLine(int lookupResult, const CatalogueInfo& info) {
  if (lookupResult != kCatalogueFound) return kIdNotFoundText;
  std::string line = info.type + ", " + info.legend + ", ";
  if (info.tk != kNoTk) line += "TK=" + std::to_string(info.tk) + ", ";
  return line + info.date;
}

}  // namespace navk
