#include "settings/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <optional>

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

namespace fs = std::filesystem;

// As many links as the system itself follows before it gives up (ELOOP).
constexpr int kMostLinksFollowed = 40;

// The file a path names with every symbolic link followed, also when the
// last link points to a file that does not exist yet; nothing for a loop.
std::optional<fs::path> linkTarget(const std::string& path) {
  fs::path target(path);
  for (int hop = 0; hop < kMostLinksFollowed; ++hop) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(target, error))) return target;
    const fs::path next = fs::read_symlink(target, error);
    if (error) return std::nullopt;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return std::nullopt;
}

bool mayWrite(const std::string& target, const struct stat& info) {
  constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
  return S_ISREG(info.st_mode) && (info.st_mode & kAnyWrite) != 0 &&
         ::access(target.c_str(), W_OK) == 0;
}

std::string folderOf(const std::string& target) {
  const std::string folder = fs::path(target).parent_path().string();
  return folder.empty() ? "." : folder;
}

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  bool close() {
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0;
  }

 private:
  int fd_;
};

// The new content's file beside the target, removed again unless it was
// renamed over the target.
class TempFile {
 public:
  explicit TempFile(const std::string& target) {
    const fs::path targetPath(target);
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      const std::string name = "." + targetPath.filename().string() + ".tmp-" +
                               std::to_string(::getpid()) + "-" + std::to_string(counter++);
      path_ = (fs::path(folderOf(target)) / name).string();
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ < 0) error_ = errno;
      if (fd_ < 0 && error_ != EEXIST) break;
    }
    created_ = fd_ >= 0;
  }
  ~TempFile() {
    close();
    if (created_ && !kept_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  // Why it could not be made.
  int error() const { return error_; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  bool close() {
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0;
  }
  void keep() { kept_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  int error_ = 0;
  bool created_ = false;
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
void syncFolderOf(const std::string& target) {
  const Descriptor fd(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

// The same file (inode) gets the content: every hard link sees it.
bool rewriteInPlace(const std::string& target, std::string_view content, FileOps& ops) {
  Descriptor fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return false;
  if (!writeAll(ops, fd.get(), content)) return false;
  if (::ftruncate(fd.get(), static_cast<off_t>(content.size())) != 0) return false;
  if (ops.fsync(fd.get()) != 0) return false;
  return fd.close();
}

enum class Replaced { Yes, No, FolderClosed };

Replaced replaceBesideIt(const std::string& target, const struct stat* existing, std::string_view content,
                         FileOps& ops) {
  TempFile temp(target);
  if (!temp.isOpen()) {
    const bool folderClosed = temp.error() == EACCES || temp.error() == EPERM;
    return folderClosed ? Replaced::FolderClosed : Replaced::No;
  }
  if (existing) {
    // Only the superuser may hand a file to another owner; for anyone else
    // this fails and the file becomes theirs. It comes before fchmod because
    // a change of owner clears the set-user-ID and set-group-ID bits.
    if (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) {
      const bool ownerKept = ::fchown(temp.fd(), existing->st_uid, existing->st_gid) == 0;
      static_cast<void>(ownerKept);  // not keeping it is no reason to refuse the save
    }
    if (::fchmod(temp.fd(), existing->st_mode & 07777) != 0) return Replaced::No;
  }
  if (!writeAll(ops, temp.fd(), content)) return Replaced::No;
  if (ops.fsync(temp.fd()) != 0) return Replaced::No;
  if (!temp.close()) return Replaced::No;
  if (ops.rename(temp.path().c_str(), target.c_str()) != 0) return Replaced::No;
  temp.keep();
  syncFolderOf(target);
  return Replaced::Yes;
}

}  // namespace

bool replaceFileContent(const std::string& path, std::string_view content, FileOps& ops) {
  const std::optional<fs::path> resolved = linkTarget(path);
  if (!resolved) return false;
  const std::string target = resolved->string();
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) {
    if (errno != ENOENT) return false;
    return replaceBesideIt(target, nullptr, content, ops) == Replaced::Yes;
  }
  if (!mayWrite(target, info)) return false;
  if (info.st_nlink > 1) return rewriteInPlace(target, content, ops);
  switch (replaceBesideIt(target, &info, content, ops)) {
    case Replaced::Yes:
      return true;
    case Replaced::FolderClosed:
      return rewriteInPlace(target, content, ops);
    case Replaced::No:
      break;
  }
  return false;
}

}  // namespace navk::ini
