/*
 * Holds the simulated device's persistent state and converts it to and from a line-based text
 * file. formatState writes a header, the firmware version and validity, all 256 memory bytes in
 * 16-byte lines, and only the program blocks that are not all 0xFF. parseState reads that text
 * into a fresh DeviceState and copies it into the caller's state only after every check has
 * passed. loadState and saveState add file reading on one side and, on the other, a write to a
 * temporary file that is then renamed over the target. factoryState and the version tag helpers
 * build and inspect the memory and program image a new device starts with.
 */
#include "sim/device_state.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

#include "platform/input_file.h"

namespace navk::sim {

namespace {

// The first line that is neither blank nor a '#' comment must equal this text exactly.
constexpr const char* kStateHeader = "navk-sim-state 1";
constexpr std::size_t kMemoryLineBytes = 16;

// Parameters of a fresh device: 8 measuring cycles, PNP output in NO logic,
// static evaluation, switch-on range 60..307 above the switch-off range
// 30..150, channel base times 40..200, potentiometer values 128, default TK.
constexpr std::uint8_t kFactoryParameters[kParameterCount] = {
    0x80, 0x80, 0x80, 0x40, 0x00, 0x00, 0x00, 0x00,  // trim bytes without a control
    3,                                               // Cycle: 2^3 cycles
    0x40,                                            // Config: PNP, NO, static
    0,                                               // minimum on-time off
    20,                                              // dynamic output time 100 ms
    60, 30,                                          // offsets switch-on, switch-off
    40, 200, 45, 210, 50, 220,                       // channel base times
    128, 128, 128,                                   // potentiometer values
    20,                                              // dynamic offset
    0x7F, 0x3F, 0x1F,                                // slope codes: 247, 120, 57
    0,                                               // TK: default
};

// Four chars hold two hex digits plus the terminating NUL.
std::string hexByte(std::uint8_t b) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}

// 0xFF is the erased value, so an all-0xFF block holds nothing programmed.
bool isBlank(std::span<const std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) {
    if (b != 0xFF) return false;
  }
  return true;
}

// The value of text when it is nothing but 1..maxDigits hexadecimal digits:
// no sign, no blanks, no "0x", so that nothing wraps around.
std::optional<std::size_t> hexNumber(std::string_view text, std::size_t maxDigits) {
  // Limiting the digit count bounds the value: 4 digits give at most 0xFFFF and 2 digits at most
  // 0xFF. For example, "1F" yields 31.
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  std::size_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return std::nullopt;
    }
    value = value * 16 + static_cast<std::size_t>(digit);
  }
  return value;
}

// Reads "ADDR: b b b ..." into `out`, checking the address range.
bool readBytesLine(std::istringstream& in, std::span<std::uint8_t> area, std::size_t lineBytes,
                   std::size_t& address, std::string& error) {
  std::string addressText;
  in >> addressText;
  // The stream splits on blanks, so "A0:" is accepted but "A0 :" fails here.
  if (addressText.empty() || addressText.back() != ':') {
    error = "address followed by ':' expected";
    return false;
  }
  addressText.pop_back();
  const std::optional<std::size_t> parsed = hexNumber(addressText, 4);
  // The address must fall on a line boundary and the whole line must fit. For a memory line, F0
  // passes (240 + 16 = 256), while F8 fails the alignment check. For a program line, 39C0 + 64 =
  // 0x3A00 just fits.
  if (!parsed || *parsed % lineBytes != 0 || *parsed + lineBytes > area.size()) {
    error = "bad address '" + addressText + "'";
    return false;
  }
  address = *parsed;
  for (std::size_t i = 0; i < lineBytes; ++i) {
    std::string byteText;
    // Each byte must be exactly two characters, so "F" is rejected even though hexNumber alone
    // would accept it.
    if (!(in >> byteText) || byteText.size() != 2) {
      error = "expected " + std::to_string(lineBytes) + " two-digit hex bytes";
      return false;
    }
    const std::optional<std::size_t> value = hexNumber(byteText, 2);
    if (!value) {
      error = "bad byte '" + byteText + "'";
      return false;
    }
    // Bytes land in area as they parse, so a failure later on the line leaves it partly filled.
    // parseState works on its own copy, which keeps the caller's state untouched.
    area[address + i] = static_cast<std::uint8_t>(*value);
  }
  std::string extra;
  // Any token after the expected bytes fails the line.
  if (in >> extra) {
    error = "too many bytes";
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::uint8_t> versionTagOf(std::span<const std::uint8_t> program) {
  // An image too short to reach the tag carries no version.
  if (program.size() < kVersionTagAddress + 2) return std::nullopt;
  const std::uint8_t version = program[kVersionTagAddress];
  const std::uint8_t complement = program[kVersionTagAddress + 1];
  // Version 0x8C needs 0x73 in the next byte.
  if (static_cast<std::uint8_t>(~version) != complement) return std::nullopt;
  return version;
}

void writeVersionTag(std::span<std::uint8_t> program, std::uint8_t version) {
  program[kVersionTagAddress] = version;
  // ~ promotes to int, so the cast keeps the low 8 bits.
  program[kVersionTagAddress + 1] = static_cast<std::uint8_t>(~version);
}

std::uint16_t DeviceState::hardwareId() const {
  return static_cast<std::uint16_t>(memory[kHardwareIdHighAddress] << 8 | memory[kHardwareIdLowAddress]);
}

void DeviceState::setHardwareId(std::uint16_t id) {
  memory[kHardwareIdHighAddress] = static_cast<std::uint8_t>(id >> 8);
  memory[kHardwareIdLowAddress] = static_cast<std::uint8_t>(id & 0xFF);
}

DeviceState factoryState(std::uint8_t firmwareVersion, std::uint16_t hardwareId, std::uint8_t updateByte) {
  DeviceState state;
  // Filling first leaves every address that the parameters, hardware ID and the two registers
  // below do not set reading as erased.
  state.memory.fill(0xFF);  // erased EEPROM
  for (std::size_t i = 0; i < kParameterCount; ++i) state.memory[i] = kFactoryParameters[i];
  state.setHardwareId(hardwareId);
  state.memory[kReadRegisterAddress] = 0;
  state.memory[kUpdateByteAddress] = updateByte;
  state.firmwareVersion = firmwareVersion;
  // Tags the image so that versionTagOf returns firmwareVersion.
  writeVersionTag(state.program, firmwareVersion);
  return state;
}

std::string formatState(const DeviceState& state) {
  std::ostringstream out;
  out << kStateHeader << "\n";
  out << "firmware-version " << static_cast<int>(state.firmwareVersion) << "\n";
  out << "firmware-valid " << (state.firmwareValid ? 1 : 0) << "\n";
  for (std::size_t a = 0; a < kMemorySize; a += kMemoryLineBytes) {
    // The memory address fits in one byte: lines run 00, 10, ... F0.
    out << "memory " << hexByte(static_cast<std::uint8_t>(a)) << ":";
    for (std::size_t i = 0; i < kMemoryLineBytes; ++i) out << " " << hexByte(state.memory[a + i]);
    out << "\n";
  }
  // Only programmed blocks; the rest of program memory is erased (0xFF).
  for (std::size_t a = 0; a < kProgramSize; a += kBlockSize) {
    const std::span<const std::uint8_t> block(state.program.data() + a, kBlockSize);
    if (isBlank(block)) continue;
    char address[8];
    // The address becomes four hex digits, e.g. 0x39C0 prints as "39C0".
    std::snprintf(address, sizeof address, "%04zX", a);
    out << "program " << address << ":";
    for (std::uint8_t b : block) out << " " << hexByte(b);
    out << "\n";
  }
  return out.str();
}

std::string parseState(const std::string& text, DeviceState& state) {
  DeviceState parsed;
  // Absent program blocks read as erased, which matches formatState leaving blank blocks out.
  parsed.program.assign(kProgramSize, 0xFF);
  // Sixteen flags, one for each 16-byte memory line.
  std::array<bool, kMemorySize / kMemoryLineBytes> memoryLineSeen{};
  bool headerSeen = false;
  bool versionSeen = false;

  std::istringstream lines(text);
  std::string line;
  int lineNumber = 0;
  while (std::getline(lines, line)) {
    ++lineNumber;
    // Dropping a trailing CR lets files with CR LF line ends parse.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank and '#' lines are skipped anywhere, including before the header, but still count
    // toward the line number.
    if (line.empty() || line[0] == '#') continue;
    // Errors report the 1-based line number.
    const auto fail = [&](const std::string& why) { return "line " + std::to_string(lineNumber) + ": " + why; };
    if (!headerSeen) {
      if (line != kStateHeader) return fail("not a simulated device state (expected '" + std::string(kStateHeader) + "')");
      headerSeen = true;
      continue;
    }
    std::istringstream in(line);
    std::string key;
    in >> key;
    std::string error;
    if (key == "firmware-version" || key == "firmware-valid") {
      int value = -1;
      std::string extra;
      // Exactly one integer must follow the key.
      if (!(in >> value) || (in >> extra)) return fail("a number expected after " + key);
      if (key == "firmware-version") {
        if (value < 0 || value > 255) return fail("firmware-version must be 0..255");
        parsed.firmwareVersion = static_cast<std::uint8_t>(value);
        versionSeen = true;
      } else {
        if (value != 0 && value != 1) return fail("firmware-valid must be 0 or 1");
        parsed.firmwareValid = value == 1;
      }
    } else if (key == "memory") {
      std::size_t address = 0;
      if (!readBytesLine(in, parsed.memory, kMemoryLineBytes, address, error)) return fail(error);
      // A repeated memory line overwrites the earlier one. Memory lines are all required, while
      // program lines are optional.
      memoryLineSeen[address / kMemoryLineBytes] = true;
    } else if (key == "program") {
      std::size_t address = 0;
      if (!readBytesLine(in, parsed.program, kBlockSize, address, error)) return fail(error);
    } else {
      return fail("unknown entry '" + key + "'");
    }
  }
  // Reached when the text holds only blank or comment lines.
  if (!headerSeen) return "empty state file";
  if (!versionSeen) return "firmware-version missing";
  // Memory has no default content, so a single missing 16-byte line rejects the whole file.
  for (bool seen : memoryLineSeen) {
    if (!seen) return "memory incomplete: every address 00..FF needs its line";
  }
  // The caller's state changes only here, once every check has passed.
  state = std::move(parsed);
  return {};
}

LoadResult loadState(const std::string& path, DeviceState& state) {
  const InputFile file = readInputFile(path, kMaxStateFileBytes);
  // Missing comes back without an error text.
  if (file.problem == InputProblem::Missing) return {LoadOutcome::Missing, {}};
  if (!file.ok()) return {LoadOutcome::Bad, inputProblemReason("state file", path, file)};
  const std::string error = parseState(file.text, state);
  // The path is prefixed so the message says which file failed.
  if (!error.empty()) return {LoadOutcome::Bad, path + ": " + error};
  return {LoadOutcome::Loaded, {}};
}

std::string saveState(const std::string& path, const DeviceState& state) {
  const std::string temp = path + ".tmp";
  {
    // The inner scope closes the stream before the rename.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return "cannot write " + temp;
    out << formatState(state);
    // Flushing before the check catches write errors while the target file is still untouched.
    out.flush();
    if (!out) return "cannot write " + temp;
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  // If the rename fails, the .tmp file stays next to the target.
  if (ec) return "cannot replace " + path + ": " + ec.message();
  return {};
}

}  // namespace navk::sim
