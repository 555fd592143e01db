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

// Misbehaviour of the simulated device, each switchable at any time.
struct DeviceFaults {
  bool silent = false;           // answers nothing, in every mode
  int shortBy = 0;               // every frame reply loses this many bytes at its end
  bool checksumOff = false;      // identity and read-all checksums are one too high
  bool readPairDiffers = false;  // the second byte of a single-byte read is one higher
  bool writesIgnored = false;    // write frames are received but memory stays as it was
  bool noHandshake = false;      // the bootloader does not answer 0xB6
  std::vector<BlockVerdictFault> verdicts;

  bool any() const {
    return silent || shortBy > 0 || checksumOff || readPairDiffers || writesIgnored || noHandshake ||
           !verdicts.empty();
  }
};

}  // namespace navk::sim
