#include "cli/command_context.h"

namespace navk::cli {

std::string unreadableFileReason(const std::string& what, const std::string& path, const InputFile& file) {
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
             std::to_string(file.limit / kMebibyte) + " MiB";
    case InputProblem::None:
    case InputProblem::ReadError:
      break;
  }
  return "cannot read the " + what + " " + path + ": " + why;
}

}  // namespace navk::cli
