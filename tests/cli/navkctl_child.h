#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace navk::test {

// The navkctl binary of this build running as a child, while the test
// watches what it prints and sends it signals. Its stdout and stderr go to
// files in `dir`. It starts with SIGINT, SIGTERM and SIGHUP at their
// defaults, even where the tests themselves run with them ignored.
class NavkctlChild {
 public:
  NavkctlChild(std::vector<std::string> args, const TempDir& dir)
      : outFile_(dir.file("child.out")), errFile_(dir.file("child.err")) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    args.insert(args.begin(), NAVKCTL_PATH);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, NAVKCTL_PATH, &actions, &attributes, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (pid_ == 0) ADD_FAILURE() << "cannot start " << NAVKCTL_PATH;
  }

  ~NavkctlChild() {
    if (pid_ == 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  NavkctlChild(const NavkctlChild&) = delete;
  NavkctlChild& operator=(const NavkctlChild&) = delete;

  std::string out() const { return textOf(outFile_); }
  std::string err() const { return textOf(errFile_); }

  // Waits until what the child printed satisfies `seen`; false when it ended
  // first or `limit` passed.
  bool waitFor(const std::function<bool(const std::string& out, const std::string& err)>& seen,
               std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (pid_ != 0 && std::chrono::steady_clock::now() < giveUp) {
      if (seen(out(), err())) return true;
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        end_ = End{WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                    WIFSIGNALED(status) ? WTERMSIG(status) : 0};
        pid_ = 0;
        return seen(out(), err());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  void signal(int s) {
    if (pid_ != 0) kill(pid_, s);
  }

  // How the child ended: by exit() with `status`, or by a signal.
  struct End {
    bool exited = false;
    int status = -1;
    int signal = 0;
  };

  // Waits for the child's end; nullopt when it had not ended within
  // `limit` (it is killed then).
  std::optional<End> finish(std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (pid_ != 0) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        end_ = End{WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                   WIFSIGNALED(status) ? WTERMSIG(status) : 0};
        pid_ = 0;
        break;
      }
      if (std::chrono::steady_clock::now() >= giveUp) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return end_;
  }

 private:
  static std::string textOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::string outFile_;
  std::string errFile_;
  pid_t pid_ = 0;
  std::optional<End> end_;
};

}  // namespace navk::test
