#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace navk::test {

// What one run of the navkctl binary left behind.
struct NavkctlRun {
  int exitCode = -1;
  std::string out;
  std::string err;

  std::vector<std::string> outLines() const { return lines(out); }
  std::vector<std::string> errLines() const { return lines(err); }

  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
  }
};

// Runs a real binary with stdout and stderr captured in files of `dir`.
inline NavkctlRun runProgram(const std::string& program, const std::vector<std::string>& args, const TempDir& dir) {
  const std::string outFile = dir.file("navkctl.out");
  const std::string errFile = dir.file("navkctl.err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  NavkctlRun run;
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << program;
    return run;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = readBytes(outFile);
  run.err = readBytes(errFile);
  return run;
}

// Runs the navkctl binary of this build.
inline NavkctlRun runNavkctl(const std::vector<std::string>& args, const TempDir& dir) {
  return runProgram(NAVKCTL_PATH, args, dir);
}

// One Intel HEX data or end record, checksum included.
inline std::string hexRecord(std::uint16_t address, const std::vector<std::uint8_t>& data, std::uint8_t type = 0) {
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8),
                                  static_cast<std::uint8_t>(address & 0xFF), type};
  bytes.insert(bytes.end(), data.begin(), data.end());
  std::uint8_t sum = 0;
  for (std::uint8_t b : bytes) sum = static_cast<std::uint8_t>(sum + b);
  bytes.push_back(static_cast<std::uint8_t>(-sum));
  std::string line = ":";
  char digits[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", b);
    line += digits;
  }
  return line + "\n";
}

// A firmware image as the simulated device reads it: some code at 0, and the
// version mark at the end of the program memory, 0x39FE the version and
// 0x39FF its complement.
inline std::string firmwareHex(std::uint8_t version) {
  return hexRecord(0x0000, {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}) +
         hexRecord(0x39FE, {version, static_cast<std::uint8_t>(~version)}) + hexRecord(0, {}, 1);
}

inline std::string dataFile(const std::string& name) { return std::string(NAVK_TEST_DATA_DIR) + "/cli/" + name; }

// Lines of a wire trace with the given event word ("WRITE", "PINS").
inline std::vector<std::string> traceEvents(const std::string& traceFile, const std::string& word) {
  std::vector<std::string> events;
  for (const std::string& line : NavkctlRun::lines(readBytes(traceFile))) {
    std::istringstream fields(line);
    std::string time, adapter, event;
    fields >> time >> adapter >> event;
    if (event == word) events.push_back(line);
  }
  return events;
}

}  // namespace navk::test
