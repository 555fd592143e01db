#include "platform/device_holders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string>

namespace navk {

std::set<dev_t> ProcDeviceHolders::openElsewhere(const std::set<dev_t>& devices) {
  std::set<dev_t> held;
  if (devices.empty()) return held;
  DIR* proc = opendir("/proc");
  if (!proc) return held;
  const std::string self = std::to_string(getpid());
  while (const dirent* process = readdir(proc)) {
    if (!std::isdigit(static_cast<unsigned char>(process->d_name[0])) || self == process->d_name) continue;
    const std::string fdFolder = std::string("/proc/") + process->d_name + "/fd";
    DIR* fds = opendir(fdFolder.c_str());
    if (!fds) continue;  // ended meanwhile, or another user's process
    while (const dirent* fd = readdir(fds)) {
      if (fd->d_name[0] == '.') continue;
      // stat follows the descriptor's link to the file it has open.
      struct stat st {};
      if (fstatat(dirfd(fds), fd->d_name, &st, 0) != 0) continue;
      if (S_ISCHR(st.st_mode) && devices.count(st.st_rdev)) held.insert(st.st_rdev);
    }
    closedir(fds);
    if (held.size() == devices.size()) break;
  }
  closedir(proc);
  return held;
}

}  // namespace navk
