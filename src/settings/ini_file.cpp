#include "settings/ini_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/i18n.h"
#include "settings/ini_number.h"
#include "settings/ini_text.h"

namespace navk::ini {
namespace {

enum class ReadError { None, Missing, Failed };

// The whole file, or nothing with the reason in error.
std::optional<std::string> readWholeFile(const std::string& file, ReadError& error) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno == ENOENT ? ReadError::Missing : ReadError::Failed;
    return std::nullopt;
  }
  std::string content;
  char chunk[16 * 1024];
  ssize_t got;
  while ((got = ::read(fd, chunk, sizeof chunk)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    content.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (got < 0) {
    error = ReadError::Failed;
    return std::nullopt;
  }
  error = ReadError::None;
  return content;
}

std::optional<std::string> readWholeFile(const std::string& file) {
  ReadError ignored;
  return readWholeFile(file, ignored);
}

}  // namespace

std::string readString(const std::string& file, std::string_view section, std::string_view key,
                       std::string_view defaultValue) {
  const std::optional<std::string> content = readWholeFile(file);
  if (!content) return std::string(defaultValue);
  return findValue(*content, section, key).value_or(std::string(defaultValue));
}

int readInt(const std::string& file, std::string_view section, std::string_view key,
            int defaultValue) {
  const std::optional<std::string> content = readWholeFile(file);
  if (!content) return defaultValue;
  const std::optional<std::string> value = findValue(*content, section, key);
  return value ? parseInt(*value, defaultValue) : defaultValue;
}

bool writeString(const std::string& file, std::string_view section, std::string_view key,
                 std::string_view value, FileOps& ops) {
  if (!isStorable(section, key, value)) return false;
  ReadError error;
  std::optional<std::string> content = readWholeFile(file, error);
  if (!content) {
    if (error != ReadError::Missing) return false;
    content.emplace();
  }
  return replaceFileAtomically(file, withValue(*content, section, key, value), ops);
}

std::string cannotWriteMessage(const std::string& file) {
  return NAVK_TRF("nach %s kann nicht geschrieben werden", file.c_str());
}

}  // namespace navk::ini
