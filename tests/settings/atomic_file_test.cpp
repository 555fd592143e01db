#include "settings/atomic_file.h"
#include "settings/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace navk::ini {
namespace {

namespace fs = std::filesystem;

const std::string kOriginal = "; kept\r\n[Navk]\r\nHWID=4660\r\nLegend=Standardwerte\r\n";

std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  return names;
}

mode_t modeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

class AtomicWrite : public ::testing::Test {
 protected:
  void SetUp() override { test::writeBytes(path, kOriginal); }

  // The target is as it was and nothing else was left beside it.
  void expectUntouched() {
    EXPECT_EQ(test::readBytes(path), kOriginal);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"settings.ini"});
  }

  test::TempDir dir;
  std::string path = dir.file("settings.ini");
};

// A file without any write permission bit is refused. The check does not
// rest on access() alone: these tests usually run as the superuser, for
// whom access() grants writing to any file, so this exercises the
// permission-bit test that applies to everyone.
TEST_F(AtomicWrite, ReadOnlyFileIsRefusedAndLeftUnchanged) {
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(writeString(path, "Navk", "HWID", "17"));
  expectUntouched();
  EXPECT_EQ(modeOf(path), 0444u);
  EXPECT_EQ(cannotWriteMessage(path), "nach " + path + " kann nicht geschrieben werden");
}

TEST_F(AtomicWrite, KeepsThePermissionBitsOfTheFile) {
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(writeString(path, "Navk", "HWID", "17"));
  EXPECT_EQ(modeOf(path), 0640u);
  EXPECT_EQ(readString(path, "Navk", "HWID", ""), "17");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"settings.ini"});
}

TEST_F(AtomicWrite, WritesThroughASymbolicLinkIntoTheLinkedFile) {
  const std::string link = dir.file("link.ini");
  fs::create_symlink(path, link);
  ASSERT_TRUE(writeString(link, "Navk", "HWID", "17"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readString(path, "Navk", "HWID", ""), "17");
}

TEST_F(AtomicWrite, TargetsThatCannotBeReplacedAreRefused) {
  EXPECT_FALSE(writeString(dir.file("missing/settings.ini"), "Navk", "HWID", "17"));
  fs::create_directory(dir.file("folder.ini"));
  EXPECT_FALSE(writeString(dir.file("folder.ini"), "Navk", "HWID", "17"));
  EXPECT_TRUE(fs::is_directory(dir.file("folder.ini")));
}

// Fails one step of the replacement the way a full disk or a failing
// device would, after checking that the new content's file exists by then.
class FailingOps : public FileOps {
 public:
  enum class Step { Write, Fsync, Rename };
  FailingOps(Step step, const fs::path& dir) : step_(step), dir_(dir) {}

  ssize_t write(int fd, const void* data, std::size_t size) override {
    if (step_ != Step::Write) return FileOps::write(fd, data, size);
    if (!wroteHalf_) {  // part of the content lands, then the disk is full
      wroteHalf_ = true;
      return FileOps::write(fd, data, size / 2);
    }
    return fail(ENOSPC);
  }
  int fsync(int fd) override { return step_ == Step::Fsync ? fail(EIO) : FileOps::fsync(fd); }
  int rename(const char* from, const char* to) override {
    return step_ == Step::Rename ? fail(EIO) : FileOps::rename(from, to);
  }

  int failures = 0;
  std::size_t filesAtFailure = 0;

 private:
  int fail(int error) {
    ++failures;
    filesAtFailure = namesIn(dir_).size();
    errno = error;
    return -1;
  }
  Step step_;
  fs::path dir_;
  bool wroteHalf_ = false;
};

TEST_F(AtomicWrite, FailureOnTheWayLeavesTheFileByteIdenticalAndNoTempFile) {
  for (FailingOps::Step step :
       {FailingOps::Step::Write, FailingOps::Step::Fsync, FailingOps::Step::Rename}) {
    SCOPED_TRACE(static_cast<int>(step));
    FailingOps ops(step, dir.path());
    EXPECT_FALSE(writeString(path, "Navk", "Legend", "a new comment", ops));
    EXPECT_EQ(ops.failures, 1);
    EXPECT_EQ(ops.filesAtFailure, 2u);  // target and the new content's file
    expectUntouched();
  }
}

}  // namespace
}  // namespace navk::ini
