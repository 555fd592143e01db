#include "platform/device_holders.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/sysmacros.h>

#include <cstdlib>
#include <string>

namespace navk {
namespace {

// A pseudo terminal whose slave side (a character device like /dev/ttyUSBn)
// a child process holds open until told to let go.
class HeldTerminal {
 public:
  HeldTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slavePath_ = ptsname(master_);
    struct stat st {};
    if (stat(slavePath_.c_str(), &st) == 0) device_ = st.st_rdev;
  }
  ~HeldTerminal() {
    release();
    if (master_ >= 0) close(master_);
  }

  dev_t device() const { return device_; }
  const std::string& path() const { return slavePath_; }

  // A child process opens the slave and keeps it until release().
  bool holdInChild() {
    int ready[2];
    if (pipe(ready) != 0 || pipe(stop_) != 0) return false;
    holder_ = fork();
    if (holder_ == 0) {
      close(ready[0]);
      close(stop_[1]);  // or the read below would never see the end
      const int fd = open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
      char c = fd >= 0 ? 'y' : 'n';
      (void)!write(ready[1], &c, 1);
      (void)!read(stop_[0], &c, 1);  // until the parent closes its end
      _exit(0);
    }
    close(ready[1]);
    close(stop_[0]);
    char c = 0;
    const bool held = read(ready[0], &c, 1) == 1 && c == 'y';
    close(ready[0]);
    return held;
  }

  void release() {
    if (holder_ <= 0) return;
    close(stop_[1]);
    waitpid(holder_, nullptr, 0);
    holder_ = 0;
  }

 private:
  int master_ = -1;
  std::string slavePath_;
  dev_t device_ = 0;
  pid_t holder_ = 0;
  int stop_[2] = {-1, -1};
};

TEST(ProcDeviceHolders, FindsAnotherProcessHoldingTheDeviceUntilItLetsGo) {
  HeldTerminal tty;
  ASSERT_NE(tty.device(), 0u) << "no pseudo terminal";
  ProcDeviceHolders holders;
  EXPECT_TRUE(holders.openElsewhere({tty.device()}).empty());

  ASSERT_TRUE(tty.holdInChild());
  EXPECT_EQ(holders.openElsewhere({tty.device()}), std::set<dev_t>{tty.device()});
  // Other devices asked along are not reported; none asked, none found.
  EXPECT_EQ(holders.openElsewhere({tty.device(), makedev(188, 250)}), std::set<dev_t>{tty.device()});
  EXPECT_TRUE(holders.openElsewhere({}).empty());

  tty.release();
  EXPECT_TRUE(holders.openElsewhere({tty.device()}).empty());
}

TEST(ProcDeviceHolders, ThisProcessHoldingItDoesNotCount) {
  HeldTerminal tty;
  ASSERT_NE(tty.device(), 0u) << "no pseudo terminal";
  const int fd = open(tty.path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(ProcDeviceHolders().openElsewhere({tty.device()}).empty());
  close(fd);
}

// What a user who is not root sees: the descriptors of another user's
// process stay hidden, so its hold goes unnoticed.
TEST(ProcDeviceHolders, AnotherUsersHoldIsHiddenFromAnOrdinaryUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the look as another user";
  HeldTerminal tty;
  ASSERT_NE(tty.device(), 0u) << "no pseudo terminal";
  ASSERT_TRUE(tty.holdInChild());  // held by a root process
  ASSERT_EQ(ProcDeviceHolders().openElsewhere({tty.device()}).size(), 1u);

  const pid_t looker = fork();
  if (looker == 0) {
    // Become nobody for good, then look.
    if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) {
      _exit(2);
    }
    _exit(ProcDeviceHolders().openElsewhere({tty.device()}).empty() ? 0 : 1);
  }
  int status = 0;
  waitpid(looker, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "nobody saw root's descriptors (1) or could not become nobody (2)";
}

}  // namespace
}  // namespace navk
