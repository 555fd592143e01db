#include "cli/command_matrix.h"

#include <cctype>

#include "cli/navkctl_process.h"

namespace navk::test {

const std::vector<MatrixCommand>& matrixCommands() {
  static const std::vector<MatrixCommand> all = {
      {"ports", {"ports"}},
      {"connect", {"connect"}},
      {"disconnect", {"connect", "disconnect"}},
      {"read", {"connect", "read"}},
      {"version", {"connect", "version"}},
      {"info", {"connect", "info"}},
      {"recalibrate", {"connect", "recalibrate"}},
      {"send", {"connect", "send", "@SETTINGS"}},
      {"save", {"connect", "save", "@SAVED"}},
      {"eeprom read", {"connect", "eeprom", "read", "195", "205"}},
      {"eeprom write", {"connect", "eeprom", "write", "30", "77"}},
      {"eeprom dump", {"connect", "eeprom", "dump"}},
      {"id", {"connect", "id", "300", "--catalogue", "@CATALOGUE"}},
      {"flash", {"connect", "flash", "@FIRMWARE"}},
  };
  return all;
}

namespace {
// Bytes the program writes for `connect`: the connect, read-all and version
// requests.
constexpr int kConnectBytes = 9;
}  // namespace

const std::vector<std::string>& simulatorFaults() {
  // Unplugging before the first byte, one byte into a command's first
  // frame, inside send-all's frames, and inside the end command of a flash
  // (update-mode request, handshake, 232 blocks of 67 bytes).
  static const std::vector<std::string> all = {
      "",
      "silent",
      "short:1",
      "checksum",
      "readpair",
      "nowrite",
      "nohandshake",
      "boot-noise",
      "verdict-ff:5",
      "verdict-unknown:5",
      "verdict-none:5",
      "unplug:0",
      "unplug:" + std::to_string(kConnectBytes + 1),
      "unplug:" + std::to_string(kConnectBytes + 40),
      "unplug:" + std::to_string(kConnectBytes + 3 + 1 + 232 * 67 + 1),
  };
  return all;
}

std::vector<std::string> commandArgs(const MatrixCommand& command, const TempDir& dir) {
  std::vector<std::string> args;
  for (const std::string& a : command.args) {
    if (a == "@SETTINGS") {
      args.push_back(dataFile("line_settings.ini"));
    } else if (a == "@CATALOGUE") {
      args.push_back(dataFile("catalogue.json"));
    } else if (a == "@FIRMWARE") {
      writeBytes(dir.file("fw31.hex"), firmwareHex(31));
      args.push_back(dir.file("fw31.hex"));
    } else if (a == "@SAVED") {
      args.push_back(dir.file("saved.ini"));
    } else {
      args.push_back(a);
    }
  }
  return args;
}

std::string faultTestName(const ::testing::TestParamInfo<std::string>& fault) {
  std::string name = fault.param.empty() ? "none" : fault.param;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

}  // namespace navk::test
