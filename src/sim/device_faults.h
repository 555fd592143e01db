#pragma once

#include <cstdint>
#include <vector>

namespace navk::sim {

// A verdict the bootloader gives for one block instead of the right one.
struct BlockVerdictFault {
  enum class Kind {
    Reject,   // 0xFF although the checksum holds; the block is not programmed
    Unknown,  // a verdict byte that means nothing (0x55)
    None,     // no verdict at all
  };
  Kind kind = Kind::Reject;
  std::uint16_t block = 0;
  int times = 1;  // how many arrivals of that block are affected
};

constexpr std::uint8_t kUnknownVerdict = 0x55;

// What a starting device puts on the line with the boot-noise fault, as real
// units do while their UART comes up.
constexpr std::uint8_t kBootNoise[] = {0x00, 0xF8, 0x80, 0x00};

// Misbehaviour of the simulated device, each switchable at any time.
struct DeviceFaults {
  bool silent = false;           // answers nothing, in every mode
  int shortBy = 0;               // every frame reply loses this many bytes at its end
  bool checksumOff = false;      // identity and read-all checksums are one too high
  bool readPairDiffers = false;  // the second byte of a single-byte read is one higher
  bool writesIgnored = false;    // write frames are received but memory stays as it was
  bool noHandshake = false;      // the bootloader does not answer 0xB6
  bool bootNoise = false;        // stray bytes on the line at every restart
  std::vector<BlockVerdictFault> verdicts;

  bool any() const {
    return silent || shortBy > 0 || checksumOff || readPairDiffers || writesIgnored || noHandshake || bootNoise ||
           !verdicts.empty();
  }
};

}  // namespace navk::sim
