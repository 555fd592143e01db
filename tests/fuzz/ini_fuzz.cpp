// The INI text: reading a value, and setting one in place. For every value
// the layer accepts for storing, after setting key K in section S to V, K
// reads back as V, every other key reads as before, and no byte outside K's
// own value is lost.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz_support.h"
#include "settings/ini_number.h"
#include "settings/ini_text.h"

using namespace navk;

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Section and key names worth asking for: whatever stands in brackets or
// before an equals sign on a line. Only candidates; what they read is up to
// findValue, before and after the edit alike.
std::set<std::pair<std::string, std::string>> probes(std::string_view content, std::string_view section,
                                                     std::string_view key) {
  std::set<std::string> sections{std::string(section)}, keys{std::string(key)};
  std::size_t begin = 0;
  while (begin < content.size() && sections.size() < 16 && keys.size() < 32) {
    std::size_t end = content.find('\n', begin);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = content.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view body = trimmed(line);
    if (!body.empty() && body.front() == '[') {
      sections.insert(std::string(trimmed(body.substr(1, body.find(']') - 1))));
    } else if (const std::size_t equals = line.find('='); equals != std::string_view::npos) {
      keys.insert(std::string(trimmed(line.substr(0, equals))));
    }
    begin = end + 1;
  }
  std::set<std::pair<std::string, std::string>> pairs;
  for (const std::string& s : sections) {
    for (const std::string& k : keys) pairs.emplace(s, k);
  }
  return pairs;
}

// The bytes of before that after lacks, between their common start and end.
std::string_view lostBytes(std::string_view before, std::string_view after) {
  std::size_t head = 0;
  while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
  std::size_t tail = 0;
  while (tail < before.size() - head && tail < after.size() - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
    ++tail;
  }
  return before.substr(head, before.size() - head - tail);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::string section = provider.ConsumeRandomLengthString(40);
  const std::string key = provider.ConsumeRandomLengthString(40);
  const std::string value = provider.ConsumeRandomLengthString(4096);
  const std::string content = provider.ConsumeRemainingBytesAsString();

  const std::optional<std::string> old = ini::findValue(content, section, key);
  if (old) {
    FUZZ_CHECK(old->size() <= ini::kMaxValueLength);
    (void)ini::parseInt(*old, 0);
  }
  if (!ini::isStorable(section, key, value)) return 0;

  const std::string edited = ini::withValue(content, section, key, value);
  FUZZ_CHECK(ini::findValue(edited, section, key) == value);
  for (const auto& [s, k] : probes(content, section, key)) {
    if (lower(s) == lower(section) && lower(k) == lower(key)) continue;
    FUZZ_CHECK(ini::findValue(edited, s, k) == ini::findValue(content, s, k));
  }
  // Only the edited key's old value text may be gone, and it holds no line
  // ending.
  const std::string_view lost = lostBytes(content, edited);
  FUZZ_CHECK(lost.find('\n') == std::string_view::npos);
  if (!lost.empty()) FUZZ_CHECK(old.has_value());
  return 0;
}
