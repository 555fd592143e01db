#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/i18n.h"

namespace navk {
namespace {

InputProblem problemOfType(mode_t mode) {
  if (S_ISREG(mode)) return InputProblem::None;
  if (S_ISDIR(mode)) return InputProblem::Directory;
  if (S_ISFIFO(mode)) return InputProblem::Fifo;
  if (S_ISSOCK(mode)) return InputProblem::Socket;
  return InputProblem::Device;  // character or block device
}

InputProblem problemOfErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return InputProblem::Missing;
    case EACCES:
    case EPERM:
      return InputProblem::NoAccess;
    default:
      return InputProblem::ReadError;
  }
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string limitText(std::size_t limit) {
  if (limit % kMebibyte == 0) return std::to_string(limit / kMebibyte) + " MiB";
  return std::to_string(limit) + " Bytes";
}

}  // namespace

bool InputFile::isWrongKind() const {
  switch (problem) {
    case InputProblem::Directory:
    case InputProblem::Fifo:
    case InputProblem::Device:
    case InputProblem::Socket:
    case InputProblem::TooLarge:
      return true;
    case InputProblem::None:
    case InputProblem::Missing:
    case InputProblem::NoAccess:
    case InputProblem::ReadError:
      break;
  }
  return false;
}

InputFile readInputFile(const std::string& path, std::size_t limit) {
  InputFile file;
  file.limit = limit;
  const auto failed = [&file](InputProblem problem) {
    file.text.clear();
    file.problem = problem;
    return file;
  };

  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return failed(problemOfErrno(errno));
  if (const InputProblem p = problemOfType(info.st_mode); p != InputProblem::None) return failed(p);
  if (static_cast<std::size_t>(info.st_size) > limit) return failed(InputProblem::TooLarge);

  // O_NONBLOCK: should the name have become a FIFO since the look above,
  // the open returns at once instead of waiting for a writer.
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return failed(problemOfErrno(errno));
  if (::fstat(fd.get(), &info) != 0) return failed(InputProblem::ReadError);
  if (const InputProblem p = problemOfType(info.st_mode); p != InputProblem::None) return failed(p);

  // The size is only a hint: the file may grow while it is read, and files
  // such as those under /proc report none.
  file.text.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failed(InputProblem::ReadError);
    if (got == 0) break;
    if (file.text.size() + static_cast<std::size_t>(got) > limit) return failed(InputProblem::TooLarge);
    file.text.append(chunk, static_cast<std::size_t>(got));
  }
  return file;
}

std::string inputProblemText(const std::string& path, const InputFile& file) {
  const char* name = path.c_str();
  switch (file.problem) {
    case InputProblem::None:
      return {};
    case InputProblem::Directory:
      return NAVK_TRF("Fehler: %s ist ein Verzeichnis, keine Datei", name);
    case InputProblem::Fifo:
      return NAVK_TRF("Fehler: %s ist eine Pipe (FIFO), keine Datei", name);
    case InputProblem::Device:
      return NAVK_TRF("Fehler: %s ist ein Gerät, keine Datei", name);
    case InputProblem::Socket:
      return NAVK_TRF("Fehler: %s ist ein Socket, keine Datei", name);
    case InputProblem::TooLarge:
      return NAVK_TRF("Fehler: Datei %s ist zu groß (mehr als %s)", name, limitText(file.limit).c_str());
    case InputProblem::Missing:
    case InputProblem::NoAccess:
    case InputProblem::ReadError:
      break;
  }
  return NAVK_TRF("Fehler: kann Datei %s nicht lesen", name);
}

std::string inputProblemReason(const std::string& what, const std::string& path, const InputFile& file) {
  const char* why = "read error";
  switch (file.problem) {
    case InputProblem::Missing: why = "no such file"; break;
    case InputProblem::NoAccess: why = "not allowed"; break;
    case InputProblem::Directory: why = "it is a directory"; break;
    case InputProblem::Fifo: why = "it is a FIFO"; break;
    case InputProblem::Device: why = "it is a device"; break;
    case InputProblem::Socket: why = "it is a socket"; break;
    case InputProblem::TooLarge:
      return "cannot read the " + what + " " + path + ": it is larger than " +
             limitText(file.limit);
    case InputProblem::None:
    case InputProblem::ReadError:
      break;
  }
  return "cannot read the " + what + " " + path + ": " + why;
}

}  // namespace navk
