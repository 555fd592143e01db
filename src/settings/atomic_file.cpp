#include "settings/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace navk::ini {

ssize_t FileOps::write(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}
int FileOps::fsync(int fd) { return ::fsync(fd); }
int FileOps::rename(const char* from, const char* to) { return ::rename(from, to); }

FileOps& FileOps::system() {
  static FileOps calls;
  return calls;
}

namespace {

// The file a path names, with symbolic links followed; the path itself when
// it names nothing yet.
std::string resolvedTarget(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved)) return resolved;
  return path;
}

bool mayReplace(const std::string& target, const struct stat& info) {
  constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
  return S_ISREG(info.st_mode) && (info.st_mode & kAnyWrite) != 0 &&
         ::access(target.c_str(), W_OK) == 0;
}

// The new content's file beside the target, removed again unless it was
// renamed over the target.
class TempFile {
 public:
  explicit TempFile(const std::string& target) {
    const std::filesystem::path targetPath(target);
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      const std::string name = "." + targetPath.filename().string() + ".tmp-" +
                               std::to_string(::getpid()) + "-" + std::to_string(counter++);
      path_ = (targetPath.parent_path() / name).string();
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ < 0 && errno != EEXIST) break;
    }
  }
  ~TempFile() {
    close();
    if (!kept_ && fd_ != kNeverOpened) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  bool close() {
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    fd_ = kClosed;
    return result == 0;
  }
  void keep() { kept_ = true; }

 private:
  static constexpr int kNeverOpened = -1;
  static constexpr int kClosed = -2;
  std::string path_;
  int fd_ = kNeverOpened;
  bool kept_ = false;
};

bool writeAll(FileOps& ops, int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ops.write(fd, content.data(), content.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Makes the rename itself durable. The new content is complete whether or
// not this succeeds, so a failure here is not reported.
void syncDirectoryOf(const std::string& target) {
  std::string directory = std::filesystem::path(target).parent_path().string();
  if (directory.empty()) directory = ".";
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool replaceFileAtomically(const std::string& path, std::string_view content, FileOps& ops) {
  const std::string target = resolvedTarget(path);
  struct stat info {};
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return false;
  if (exists && !mayReplace(target, info)) return false;

  TempFile temp(target);
  if (!temp.isOpen()) return false;
  if (exists) {
    // Only the superuser may hand a file to another owner; for anyone else
    // this fails and the file becomes theirs. It comes before fchmod because
    // a change of owner clears the set-user-ID and set-group-ID bits.
    if (info.st_uid != ::geteuid() || info.st_gid != ::getegid()) {
      const bool ownerKept = ::fchown(temp.fd(), info.st_uid, info.st_gid) == 0;
      static_cast<void>(ownerKept);  // not keeping it is no reason to refuse the save
    }
    if (::fchmod(temp.fd(), info.st_mode & 07777) != 0) return false;
  }
  if (!writeAll(ops, temp.fd(), content)) return false;
  if (ops.fsync(temp.fd()) != 0) return false;
  if (!temp.close()) return false;
  if (ops.rename(temp.path().c_str(), target.c_str()) != 0) return false;
  temp.keep();
  syncDirectoryOf(target);
  return true;
}

}  // namespace navk::ini
