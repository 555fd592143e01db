#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace navk::sim {

// Device memory: 256 byte addresses. 0..253 are EEPROM; 254 is the read-byte
// register (it holds the address asked for last) and 255 the update byte.
constexpr std::size_t kMemorySize = 256;
constexpr std::uint8_t kHardwareIdHighAddress = 200;
constexpr std::uint8_t kHardwareIdLowAddress = 201;
constexpr std::uint8_t kReadRegisterAddress = 254;
constexpr std::uint8_t kUpdateByteAddress = 255;
constexpr std::size_t kParameterCount = 28;

// Program memory that the bootloader may write: addresses 0x0000..0x39FF in
// 64-byte blocks (block i = addresses i*64 .. i*64+63). Above it lives the
// bootloader itself.
constexpr std::uint32_t kProgramSize = 0x3A00;
constexpr std::uint32_t kBlockSize = 64;
constexpr std::uint32_t kBlockCount = kProgramSize / kBlockSize;

// The firmware carries its version at a fixed place at the end of the
// program memory: the version byte, then its complement. An image whose two
// bytes do not match carries no version.
constexpr std::uint32_t kVersionTagAddress = 0x39FE;

// Reads the version out of a program image, if it carries one.
std::optional<std::uint8_t> versionTagOf(std::span<const std::uint8_t> program);
// Puts the version mark into a program image of kProgramSize bytes.
void writeVersionTag(std::span<std::uint8_t> program, std::uint8_t version);

// Everything the device keeps across a power cycle.
struct DeviceState {
  std::array<std::uint8_t, kMemorySize> memory{};
  std::vector<std::uint8_t> program = std::vector<std::uint8_t>(kProgramSize, 0xFF);
  std::uint8_t firmwareVersion = 0;
  // Cleared while a firmware transfer is half done: such a device starts in
  // its bootloader until a transfer completes.
  bool firmwareValid = true;

  std::uint16_t hardwareId() const;
  void setHardwareId(std::uint16_t id);
  std::uint8_t updateByte() const { return memory[kUpdateByteAddress]; }
};

// A device as it leaves the factory: sensible parameters, erased EEPROM
// elsewhere, a program image that carries `firmwareVersion`.
DeviceState factoryState(std::uint8_t firmwareVersion, std::uint16_t hardwareId, std::uint8_t updateByte);

// The state file: a small text file, see docs/simulator.md. A full one is
// about 17 KB.
constexpr std::size_t kMaxStateFileBytes = 1024 * 1024;

enum class LoadOutcome { Loaded, Missing, Bad };
struct LoadResult {
  LoadOutcome outcome = LoadOutcome::Missing;
  std::string error;  // for Bad: what is wrong and where
};
// Missing only when nothing has that name; a path that is no regular file,
// or a file that cannot be read, is Bad.
LoadResult loadState(const std::string& path, DeviceState& state);

// Writes a temporary file next to `path` and renames it over `path`, so a
// crash never leaves half a file. Returns an error text, empty on success.
std::string saveState(const std::string& path, const DeviceState& state);

std::string formatState(const DeviceState& state);
// Parses the text of a state file; returns an error text, empty on success.
std::string parseState(const std::string& text, DeviceState& state);

}  // namespace navk::sim
