#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace navk::ini {

// The system calls of a file replacement that can fail half-way, behind one
// small interface so that tests can make any of them fail.
class FileOps {
 public:
  virtual ~FileOps() = default;
  virtual ssize_t write(int fd, const void* data, std::size_t size);
  virtual int fsync(int fd);
  virtual int rename(const char* from, const char* to);

  // The plain system calls.
  static FileOps& system();
};

// Replaces the file at path with content so that, whatever happens, the
// file holds either its old or its new content in full: the content goes to
// a new file beside it (same directory, unique hidden name), is flushed to
// disk and is then renamed over the target. On any failure the new file is
// removed and the target is left as it was.
//
// - A new file gets the permissions that the umask leaves of 0666; an
//   existing file keeps its permission bits, and its owner where the
//   process may set it.
// - An existing file must be a regular file that the process may write;
//   a file without any write permission bit counts as read-only even for
//   the superuser, who could otherwise write anything, so that a file the
//   operator marked read-only is never replaced.
// - A symbolic link is followed: the file it points to is replaced.
// - The directory must let the process create files in it.
// Returns whether the file now holds content.
[[nodiscard]] bool replaceFileAtomically(const std::string& path, std::string_view content,
                                         FileOps& ops = FileOps::system());

}  // namespace navk::ini
