#include "cli/cli_dialogs.h"

namespace navk::cli {

namespace {
// Message texts carry line breaks for their box; on a terminal they are
// joined into one line.
std::string oneLine(const std::string& text) {
  std::string out;
  bool pendingBlank = false;
  for (char c : text) {
    if (c == '\n') {
      pendingBlank = !out.empty();
      continue;
    }
    if (pendingBlank) out += ' ';
    pendingBlank = false;
    out += c;
  }
  return out;
}
}  // namespace

bool CliDialogs::askYesNo(const std::string& text) {
  // Risky commands are refused before they start when --yes is missing, so
  // a question reaching here without it is still answered No, the safe way.
  if (!assumeYes_) show("question answered No (no --yes)", text);
  return assumeYes_;
}

void CliDialogs::info(const std::string& text) { show("info", text); }

void CliDialogs::error(const std::string& text) { show("error", text); }

void CliDialogs::show(const char* kind, const std::string& text) {
  lastMessage_ = oneLine(text);
  std::fprintf(err_, "navkctl: %s: %s\n", kind, lastMessage_.c_str());
  std::fflush(err_);
}

}  // namespace navk::cli
