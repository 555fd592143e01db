#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace navk::cli {

// Where the units of a station run print: stdout and stderr, shared by every
// unit's thread. Each line goes out whole, under one lock, so that lines of
// different units never mix inside a line.
class SharedTerminal {
 public:
  SharedTerminal(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}

  // Prints whole lines (text ending in '\n') at once.
  void write(std::FILE* stream, const std::string& lines);
  std::FILE* out() const { return out_; }
  std::FILE* err() const { return err_; }

 private:
  std::FILE* out_;
  std::FILE* err_;
  std::mutex mutex_;
};

struct StreamCloser {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using UnitStream = std::unique_ptr<std::FILE, StreamCloser>;

// A stream for one unit's thread: every line written to it goes to `target`
// through the shared terminal, after `prefix` ("2050790881: "; empty for
// none). A line still open when the stream is closed is ended then. nullptr
// when the system cannot make the stream.
UnitStream openUnitStream(SharedTerminal& terminal, std::FILE* target, std::string prefix);

}  // namespace navk::cli
