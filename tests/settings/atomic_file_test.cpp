#include "settings/atomic_file.h"
#include "settings/ini_file.h"
#include "settings/ini_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace navk::ini {
namespace {

namespace fs = std::filesystem;

const std::string kOriginal = "; kept\r\n[Navk]\r\nHWID=4660\r\nLegend=Standardwerte\r\n";

std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  return names;
}

struct stat statOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info;
}

mode_t modeOf(const std::string& path) { return statOf(path).st_mode & 07777; }

bool writeString(const std::string& file, std::string_view key, std::string_view value,
                 FileOps& ops = FileOps::system()) {
  const KeyValue values[] = {{key, std::string(value)}};
  return writeValues(file, "Navk", values, ops);
}

std::string readString(const std::string& file, std::string_view key) {
  return findValue(test::readBytes(file), "Navk", key).value_or("<missing>");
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
  EXPECT_FALSE(writeString(path, "HWID", "17"));
  expectUntouched();
  EXPECT_EQ(modeOf(path), 0444u);
  EXPECT_EQ(cannotWriteMessage(path), "nach " + path + " kann nicht geschrieben werden");
}

TEST_F(AtomicWrite, KeepsThePermissionBitsOfTheFile) {
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(writeString(path, "HWID", "17"));
  EXPECT_EQ(modeOf(path), 0640u);
  EXPECT_EQ(readString(path, "HWID"), "17");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"settings.ini"});
}

TEST_F(AtomicWrite, ASymbolicLinkStaysALinkAlsoWhenItsFileDoesNotExistYet) {
  fs::create_directory(dir.file("sub"));
  fs::create_symlink(path, dir.file("link.ini"));
  fs::create_symlink("../new.ini", dir.file("sub/dangling.ini"));
  fs::create_symlink("sub/second.ini", dir.file("chain.ini"));
  fs::create_symlink("../newer.ini", dir.file("sub/second.ini"));
  struct Case {
    const char* what;
    std::string link;
    std::string target;
  };
  const Case cases[] = {
      {"to an existing file", dir.file("link.ini"), path},
      {"relative, to a file still to be made", dir.file("sub/dangling.ini"), dir.file("new.ini")},
      {"to a link to a file still to be made", dir.file("chain.ini"), dir.file("newer.ini")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path pointsTo = fs::read_symlink(c.link);
    ASSERT_TRUE(writeString(c.link, "HWID", c.what));
    EXPECT_TRUE(fs::is_symlink(c.link));
    EXPECT_EQ(fs::read_symlink(c.link), pointsTo);
    EXPECT_EQ(readString(c.target, "HWID"), c.what);
  }
  EXPECT_TRUE(test::readBytes(path).starts_with("; kept\r\n[Navk]\r\nHWID=to an existing file\r\n"));
}

TEST_F(AtomicWrite, TargetsThatCannotBeReplacedAreRefused) {
  EXPECT_FALSE(writeString(dir.file("missing/settings.ini"), "HWID", "17"));
  fs::create_directory(dir.file("folder.ini"));
  EXPECT_FALSE(writeString(dir.file("folder.ini"), "HWID", "17"));
  EXPECT_TRUE(fs::is_directory(dir.file("folder.ini")));
  fs::create_symlink("loop.ini", dir.file("loop.ini"));
  EXPECT_FALSE(writeString(dir.file("loop.ini"), "HWID", "17"));
  // A device or a FIFO is no settings file: refused at once instead of
  // read for ever or waited on.
  EXPECT_FALSE(writeString("/dev/full", "HWID", "17"));
  EXPECT_FALSE(writeString("/dev/zero", "HWID", "17"));
  ASSERT_EQ(::mkfifo(dir.file("fifo.ini").c_str(), 0600), 0);
  EXPECT_FALSE(writeString(dir.file("fifo.ini"), "HWID", "17"));
}

TEST_F(AtomicWrite, AFileWithSeveralHardLinksIsRewrittenInPlaceForAllOfThem) {
  const std::string other = dir.file("other-name.ini");
  fs::create_hard_link(path, other);
  const ino_t inode = statOf(path).st_ino;

  ASSERT_TRUE(writeString(path, "Legend", "a much longer comment than the one before"));
  EXPECT_EQ(statOf(path).st_ino, inode);
  EXPECT_EQ(statOf(path).st_nlink, 2u);
  EXPECT_EQ(test::readBytes(other), "; kept\r\n[Navk]\r\nHWID=4660\r\nLegend=a much longer comment than the one before\r\n");

  // Shorter content cuts the file to its length.
  ASSERT_TRUE(writeString(other, "Legend", "c"));
  EXPECT_EQ(test::readBytes(path), "; kept\r\n[Navk]\r\nHWID=4660\r\nLegend=c\r\n");
}

TEST_F(AtomicWrite, AWritableFileInAFolderTheUserMayNotWriteIsRewrittenInPlace) {
  // The folder is the superuser's and closed to others; the file is open to
  // everyone.
  dir.openToAll();
  fs::create_directory(dir.file("closed"));
  const std::string inClosed = dir.file("closed/settings.ini");
  test::writeBytes(inClosed, kOriginal);
  ::chmod(inClosed.c_str(), 0666);
  ::chmod(dir.file("closed").c_str(), 0555);

  EXPECT_EQ(test::runUnprivileged([&]() -> std::string {
              if (!writeString(inClosed, "HWID", "17")) return "the save was refused";
              if (readString(inClosed, "HWID") != "17") return "the value did not arrive";
              if (writeString(dir.file("closed/new.ini"), "HWID", "17")) return "a new file appeared";
              return "";
            }),
            "");
  EXPECT_EQ(test::readBytes(inClosed), "; kept\r\n[Navk]\r\nHWID=17\r\nLegend=Standardwerte\r\n");
  EXPECT_EQ(namesIn(dir.file("closed")), std::vector<std::string>{"settings.ini"});
  ::chmod(dir.file("closed").c_str(), 0755);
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
    EXPECT_FALSE(writeString(path, "Legend", "a new comment", ops));
    EXPECT_EQ(ops.failures, 1);
    EXPECT_EQ(ops.filesAtFailure, 2u);  // target and the new content's file
    expectUntouched();
  }
}

}  // namespace
}  // namespace navk::ini
