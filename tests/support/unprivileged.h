#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace navk::test {

// The user and group "nobody" on Debian.
constexpr uid_t kNobodyUser = 65534;
constexpr gid_t kNobodyGroup = 65534;

// Runs body in a child process without the superuser's rights, so that file
// modes refuse what they would refuse an operator: CI runs the tests as
// root, for whom no mode bit refuses anything. Run by an ordinary user the
// child keeps that user. Every folder the body walks through must let others
// in (see TempDir::openToAll). body returns an empty text when all went as
// expected, else what did not; runUnprivileged returns that text, or why the
// child could not run it.
inline std::string runUnprivileged(const std::function<std::string()>& body) {
  int channel[2];
  if (::pipe(channel) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    ::close(channel[0]);
    std::string verdict;
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(kNobodyGroup, kNobodyGroup, kNobodyGroup) != 0 ||
                             ::setresuid(kNobodyUser, kNobodyUser, kNobodyUser) != 0)) {
      verdict = "cannot give up the superuser's rights";
    } else {
      verdict = body();
    }
    if (!verdict.empty()) (void)!::write(channel[1], verdict.data(), verdict.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string verdict;
  char chunk[256];
  ssize_t got;
  while ((got = ::read(channel[0], chunk, sizeof chunk)) > 0) verdict.append(chunk, static_cast<std::size_t>(got));
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return "the child ended abnormally";
  return verdict;
}

}  // namespace navk::test
