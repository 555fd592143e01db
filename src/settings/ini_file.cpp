/*
 * Reads a settings file whole, within a size limit, and writes settings by editing that text in
 * memory with withValue, then handing the result to replaceFileContent as one replacement.
 */
#include "settings/ini_file.h"

#include "platform/i18n.h"
#include "settings/ini_text.h"

namespace navk::ini {

InputFile readFile(const std::string& file) { return readInputFile(file, kMaxFileBytes); }

bool writeValues(const std::string& file, std::string_view section, std::span<const KeyValue> values,
                 FileOps& ops) {
  for (const KeyValue& v : values) {
    if (!isStorable(section, v.key, v.value)) return false;
  }
  InputFile current = readFile(file);
  // A missing file counts as empty text, so the first write creates it; any other read problem
  // stops before anything is written.
  if (!current.ok() && current.problem != InputProblem::Missing) return false;
  std::string content = std::move(current.text);
  for (const KeyValue& v : values) content = withValue(content, section, v.key, v.value);
  return replaceFileContent(file, content, ops);
}

std::string cannotWriteMessage(const std::string& file) {
  return NAVK_TRF("nach %s kann nicht geschrieben werden", file.c_str());
}

}  // namespace navk::ini
