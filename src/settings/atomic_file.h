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

// Gives the file at path the new content.
//
// Normally the file is replaced atomically, so that whatever happens it
// holds either its old or its new content in full: the content goes to a
// new file beside it (same folder, unique hidden name), is flushed to disk
// and renamed over the target, and then the folder is flushed so that the
// rename itself lasts. On any failure the new file is removed and the
// target is left as it was.
//
// Two kinds of file cannot be replaced that way without changing what the
// operator has set up, and are rewritten in place instead (the content is
// written over the old from its start, the file is cut to its length and
// flushed): a file with more than one hard link (a replacement would leave
// the other names with the old content), and a file in a folder the process
// may not create files in. A failure while writing in place can leave the
// file partly written.
//
// - A symbolic link stays a link: the file it points to gets the content,
//   and a link to a file that does not exist yet creates that file.
// - A new file gets the permissions that the umask leaves of 0666; an
//   existing file keeps its permission bits, and its owner where the
//   process may set it.
// - An existing file must be a regular file that the process may write; a
//   file without any write permission bit counts as read-only even for the
//   superuser, who could otherwise write anything, so that a file the
//   operator marked read-only is never replaced.
// Returns whether the file now holds content.
[[nodiscard]] bool replaceFileContent(const std::string& path, std::string_view content,
                                      FileOps& ops = FileOps::system());

}  // namespace navk::ini
