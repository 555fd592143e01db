/*
 * Checks readInputFile and inputProblemText. A regular file, also one behind a symlink, is read
 * whole. Folders, pipes, devices and sockets are named as the wrong kind without being opened.
 * Size limits hold both by the reported size and while reading. Read failures, missing paths and
 * unreadable files come back as problem values with German messages.
 */
#include "platform/input_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace navk {
namespace {

using test::TempDir;

constexpr std::size_t kLimit = 1000;

TEST(InputFile, ReadsARegularFileWholeAlsoThroughASymlink) {
  TempDir dir;
  // The explicit length 21 keeps the embedded NUL and the CRLF in the string; without it,
  // construction would stop at the NUL.
  const std::string bytes("line 1\r\nnul \0 inside\n", 21);
  test::writeBytes(dir.file("a.txt"), bytes);
  std::filesystem::create_symlink(dir.file("a.txt"), dir.file("link"));

  for (const std::string name : {"a.txt", "link"}) {
    const InputFile file = readInputFile(dir.file(name), kLimit);
    EXPECT_TRUE(file.ok()) << name;
    EXPECT_EQ(file.text, bytes) << name;
    EXPECT_EQ(inputProblemText(dir.file(name), file), "") << name;
  }
}

// A socket file in dir, bound for as long as the object lives.
class BoundSocket {
 public:
  explicit BoundSocket(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most the size of sun_path minus one bytes are copied into the zeroed address, so the path
    // stays terminated.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~BoundSocket() { ::close(fd_); }
  bool bound() const { return bound_; }

 private:
  int fd_;
  bool bound_ = false;
};

TEST(InputFile, WhatIsNoFileIsNamedWithoutBeingOpened) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder"));
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);  // an open would wait for a writer
  const BoundSocket socket(dir.file("sock"));
  ASSERT_TRUE(socket.bound());
  std::filesystem::create_symlink("/dev/zero", dir.file("zero-link"));  // endless

  struct Case {
    std::string path;
    InputProblem problem;
    std::string text;
  };
  const Case cases[] = {
      {dir.file("folder"), InputProblem::Directory, " ist ein Verzeichnis, keine Datei"},
      {dir.file("fifo"), InputProblem::Fifo, " ist eine Pipe (FIFO), keine Datei"},
      {"/dev/zero", InputProblem::Device, " ist ein Gerät, keine Datei"},
      {dir.file("zero-link"), InputProblem::Device, " ist ein Gerät, keine Datei"},
      {dir.file("sock"), InputProblem::Socket, " ist ein Socket, keine Datei"},
  };
  for (const Case& c : cases) {
    const InputFile file = readInputFile(c.path, kLimit);
    EXPECT_EQ(file.problem, c.problem) << c.path;
    EXPECT_TRUE(file.isWrongKind()) << c.path;
    // Each message is "Fehler: ", then the path, then the text for its kind.
    EXPECT_EQ(inputProblemText(c.path, file), "Fehler: " + c.path + c.text);
  }
}

TEST(InputFile, AFileAboveTheLimitIsRefusedBeforeAndWhileItIsRead) {
  TempDir dir;
  test::writeBytes(dir.file("at-limit"), std::string(kLimit, 'x'));
  // A file of exactly the limit is still read whole.
  EXPECT_EQ(readInputFile(dir.file("at-limit"), kLimit).text.size(), kLimit);

  // Its size tells: nothing is read (the sparse file would take no time anyway).
  const std::string big = dir.file("big");
  test::writeBytes(big, "");
  // One byte over the 64 MiB limit passed in the next call.
  std::filesystem::resize_file(big, 64 * kMebibyte + 1);
  const InputFile file = readInputFile(big, 64 * kMebibyte);
  EXPECT_EQ(file.problem, InputProblem::TooLarge);
  EXPECT_TRUE(file.isWrongKind());
  EXPECT_EQ(inputProblemText(big, file), "Fehler: Datei " + big + " ist zu groß (mehr als 64 MiB)");

  // /proc files report no size; the limit still holds while reading.
  const InputFile maps = readInputFile("/proc/self/maps", 10);
  // With a 10-byte limit, the maps file runs over while it is read, and no partial text is kept.
  EXPECT_EQ(maps.problem, InputProblem::TooLarge);
  EXPECT_EQ(maps.text, "");
}

TEST(InputFile, ReadFailuresComeBackAsProblemsNotExceptions) {
  TempDir dir;
  // Reading the memory of the process from address 0 fails with EIO.
  const InputFile ioError = readInputFile("/proc/self/mem", kLimit);
  EXPECT_EQ(ioError.problem, InputProblem::ReadError);
  EXPECT_FALSE(ioError.isWrongKind());
  EXPECT_EQ(inputProblemText("/proc/self/mem", ioError), "Fehler: kann Datei /proc/self/mem nicht lesen");

  EXPECT_EQ(readInputFile(dir.file("missing"), kLimit).problem, InputProblem::Missing);
  test::writeBytes(dir.file("plain"), "x");
  // A regular file used as a folder and a link to nothing both count as missing, just like an
  // absent path.
  EXPECT_EQ(readInputFile(dir.file("plain/below"), kLimit).problem, InputProblem::Missing);
  std::filesystem::create_symlink(dir.file("missing"), dir.file("dangling"));
  EXPECT_EQ(readInputFile(dir.file("dangling"), kLimit).problem, InputProblem::Missing);
}

TEST(InputFile, AFileTheUserMayNotReadIsNoAccess) {
  TempDir dir;
  dir.openToAll();
  const std::string path = dir.file("secret");
  test::writeBytes(path, "x");
  ::chmod(path.c_str(), 0200);
  // Mode 0200 leaves no read permission, and openToAll lets the other user reach the folder. The
  // lambda returns an empty string only when the read is refused as NoAccess with no text.
  EXPECT_EQ(test::runUnprivileged([&] {
              const InputFile file = readInputFile(path, kLimit);
              return file.problem == InputProblem::NoAccess && file.text.empty() ? "" : "not refused";
            }),
            "");
}

}  // namespace
}  // namespace navk
