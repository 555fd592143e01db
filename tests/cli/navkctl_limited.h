#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "cli/navkctl_process.h"

namespace navk::test {

// The navkctl binary of this build, opened by the first caller. A child that
// runs as another user starts it through this descriptor, which its parent
// opened: that user may not walk the folders to it (a checkout in a 0700
// folder).
inline int navkctlBinary() {
  static const int binary = ::open(NAVKCTL_PATH, O_PATH | O_CLOEXEC);
  return binary;
}

// Runs the navkctl binary of this build with one of the system's resource
// limits lowered for it alone: `soft` and `hard` for `resource`
// (RLIMIT_NOFILE, RLIMIT_FSIZE, ...). A write beyond RLIMIT_FSIZE then fails
// with EFBIG (SIGXFSZ is ignored), as it does for a program that ignores it.
inline NavkctlRun runNavkctlLimited(int resource, rlim_t soft, rlim_t hard, const std::vector<std::string>& args,
                                    const TempDir& dir) {
  const std::string outFile = dir.file("navkctl.out");
  const std::string errFile = dir.file("navkctl.err");
  std::vector<std::string> all{NAVKCTL_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  NavkctlRun run;
  const int binary = navkctlBinary();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return run;
  }
  if (pid == 0) {
    // Only what is safe between fork and exec.
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
    ::close(out);
    ::close(err);
    const rlimit limit{soft, hard};
    if (::setrlimit(static_cast<__rlimit_resource>(resource), &limit) != 0) ::_exit(125);
    ::signal(SIGXFSZ, SIG_IGN);
    ::fexecve(binary, argv.data(), environ);
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = readBytes(outFile);
  run.err = readBytes(errFile);
  return run;
}

}  // namespace navk::test
