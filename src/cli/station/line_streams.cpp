#include "cli/station/line_streams.h"

#include <sys/types.h>

namespace navk::cli {

namespace {

// The state behind a unit's stream: the text of the line not yet ended.
struct LineCookie {
  SharedTerminal& terminal;
  std::FILE* target;
  std::string prefix;
  std::string pending;

  void emitWholeLines() {
    std::string lines;
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      lines += prefix;
      lines.append(pending, start, end + 1 - start);
    }
    pending.erase(0, start);
    if (!lines.empty()) terminal.write(target, lines);
  }
};

ssize_t writeLines(void* cookie, const char* data, size_t size) {
  auto* c = static_cast<LineCookie*>(cookie);
  c->pending.append(data, size);
  c->emitWholeLines();
  return static_cast<ssize_t>(size);
}

int closeLines(void* cookie) {
  auto* c = static_cast<LineCookie*>(cookie);
  if (!c->pending.empty()) {
    c->pending += '\n';
    c->emitWholeLines();
  }
  delete c;
  return 0;
}

}  // namespace

void SharedTerminal::write(std::FILE* stream, const std::string& lines) {
  const std::lock_guard lock(mutex_);
  std::fwrite(lines.data(), 1, lines.size(), stream);
  std::fflush(stream);
}

UnitStream openUnitStream(SharedTerminal& terminal, std::FILE* target, std::string prefix) {
  auto* cookie = new LineCookie{terminal, target, std::move(prefix), {}};
  const cookie_io_functions_t functions{nullptr, writeLines, nullptr, closeLines};
  std::FILE* stream = fopencookie(cookie, "w", functions);
  if (!stream) {
    delete cookie;
    return nullptr;
  }
  // Whatever the unit writes is passed on at every line's end; the whole
  // lines then go out at once.
  setvbuf(stream, nullptr, _IOLBF, 0);
  return UnitStream(stream);
}

}  // namespace navk::cli
