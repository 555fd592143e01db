// A production station on the simulated line in real time: the same command
// list on one unit, then on 8 and on 32 units at once (navkctl --port all),
// for `connect read` and `connect flash`. A station should take no longer
// than one unit plus a tenth, and little processor time: the units wait on
// their lines, they do not compute.
//
//   navk_station_bench [--units N,N,...] [--only read|flash]
//
// Prints, per command list, the wall time and the processor time (user +
// system, from the child's resource usage) of one unit (a plain navkctl run),
// then of each station size (a station run) with its processor time per unit
// and the ratio of its wall time to the one unit's. Exits 1 when a ratio
// passes 1.10 or a run fails.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr double kLimit = 1.10;
constexpr int kProgramBytes = 0x3A00;  // the program memory below the bootloader
constexpr int kRecordBytes = 16;

struct Measured {
  int exitCode = -1;
  double wallSeconds = 0;
  double cpuSeconds = 0;
};

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// The folder of this run's files: the firmware, and each run's output.
std::string folder;

std::string readText(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Measured run(std::vector<std::string> args) {
  args.insert(args.begin(), NAVKCTL_PATH);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string out = folder + "/out", err = folder + "/err";
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Measured m;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, NAVKCTL_PATH, &actions, nullptr, argv.data(), environ) != 0) return m;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  m.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (m.exitCode != 0) {
    // Why: the tool's own lines, and the summary at the end of a station run.
    std::printf("  exit %d; stderr:\n%s", m.exitCode, readText(err).c_str());
    const std::string text = readText(out);
    const std::size_t summary = text.find("\nport ");
    if (summary != std::string::npos) std::printf("%s", text.substr(summary + 1).c_str());
  }
  std::remove(out.c_str());
  std::remove(err.c_str());
  return m;
}

// A firmware image that fills the whole program memory, its version mark
// (31) at the end, as Intel HEX.
std::string fullFirmware() {
  std::string hex;
  char line[64];
  for (int address = 0; address < kProgramBytes; address += kRecordBytes) {
    unsigned sum = kRecordBytes + (address >> 8) + (address & 0xFF);
    std::string data;
    for (int i = 0; i < kRecordBytes; ++i) {
      const int at = address + i;
      const unsigned byte = at == kProgramBytes - 2 ? 31u : at == kProgramBytes - 1 ? 0xE0u : (at * 7u) & 0xFFu;
      std::snprintf(line, sizeof line, "%02X", byte);
      data += line;
      sum += byte;
    }
    std::snprintf(line, sizeof line, ":%02X%04X00%s%02X\n", kRecordBytes, address, data.c_str(), (0x100 - (sum & 0xFF)) & 0xFF);
    hex += line;
  }
  return hex + ":00000001FF\n";
}

bool compare(const char* name, const std::vector<std::string>& commands, const std::vector<int>& sizes) {
  std::vector<std::string> one{"--simulate"};
  one.insert(one.end(), commands.begin(), commands.end());
  const Measured single = run(one);
  std::printf("%-14s    1 unit:  %7.3f s wall, %6.3f s CPU\n", name, single.wallSeconds, single.cpuSeconds);
  std::fflush(stdout);
  bool ok = single.exitCode == 0;
  for (int units : sizes) {
    std::vector<std::string> station{"--simulate=adapters=" + std::to_string(units), "--port", "all"};
    station.insert(station.end(), commands.begin(), commands.end());
    const Measured many = run(station);
    const double ratio = many.wallSeconds / single.wallSeconds;
    std::printf("%-14s  %3d units: %7.3f s wall, %6.3f s CPU, %6.1f ms CPU per unit   ratio %.3f  %s\n", name, units,
                many.wallSeconds, many.cpuSeconds, 1000 * many.cpuSeconds / units, ratio,
                ratio <= kLimit ? "ok" : "TOO SLOW");
    std::fflush(stdout);
    ok = ok && many.exitCode == 0 && ratio <= kLimit;
  }
  return ok;
}

std::vector<int> sizesOf(const std::string& text) {
  std::vector<int> sizes;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    if (const int n = std::atoi(text.substr(start, comma - start).c_str()); n > 0) sizes.push_back(n);
    start = comma + 1;
  }
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes{8, 32};
  std::string only;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--units") sizes = sizesOf(argv[i + 1]);
    if (option == "--only") only = argv[i + 1];
  }
  char pattern[] = "/tmp/navk-station-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  folder = pattern;
  const std::string firmware = folder + "/fw31.hex";
  std::ofstream(firmware) << fullFirmware();

  bool ok = true;
  if (only.empty() || only == "read") ok = compare("connect read", {"connect", "read"}, sizes) && ok;
  if (only.empty() || only == "flash") ok = compare("connect flash", {"--yes", "connect", "flash", firmware}, sizes) && ok;
  std::remove(firmware.c_str());
  rmdir(folder.c_str());
  return ok ? 0 : 1;
}
