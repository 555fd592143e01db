#include "app/locale_dir.h"

#include <filesystem>

namespace navk::app {

std::string localeDir() {
  std::error_code ec;
  const std::filesystem::path exeDir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  for (const std::filesystem::path& candidate : {exeDir / NAVK_LOCALE_DIR_NAME, exeDir / NAVK_INSTALLED_LOCALE_DIR}) {
    if (std::filesystem::exists(candidate, ec)) return std::filesystem::canonical(candidate, ec).string();
  }
  return (exeDir / NAVK_LOCALE_DIR_NAME).string();
}

}  // namespace navk::app
