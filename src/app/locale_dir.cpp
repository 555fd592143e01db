#include "app/locale_dir.h"

#include <filesystem>

namespace navk::app {

std::string localeDir() {
  std::error_code ec;
  const std::filesystem::path exeDir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  for (const std::filesystem::path& candidate : {exeDir / "locale", exeDir / ".." / "share" / "navk-manager" / "locale"}) {
    if (std::filesystem::exists(candidate, ec)) return std::filesystem::canonical(candidate, ec).string();
  }
  return (exeDir / "locale").string();
}

}  // namespace navk::app
