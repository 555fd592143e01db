#include "platform/ftdi_chip.h"

#include <gtest/gtest.h>

namespace navk {
namespace {

TEST(FtdiChip, TypeFromBcdDevice) {
  struct Case {
    std::uint16_t bcd;
    ChipType type;
  };
  const Case cases[] = {
      {0x0600, ChipType::Ft232R},   {0x1000, ChipType::FtXSeries}, {0x0700, ChipType::Ft2232H},
      {0x0800, ChipType::Ft4232H},  {0x0900, ChipType::Ft232H},    {0x0500, ChipType::Ft2232C},
      {0x0400, ChipType::Bm},       {0x0200, ChipType::Am},
      // Anything else is unknown, also near misses of the known values.
      {0x0000, ChipType::Unknown},  {0x0300, ChipType::Unknown},   {0x0601, ChipType::Unknown},
      {0x0006, ChipType::Unknown},  {0x1001, ChipType::Unknown},   {0xFFFF, ChipType::Unknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chipTypeFromBcdDevice(c.bcd), c.type) << std::hex << c.bcd;
  }
}

TEST(FtdiChip, OnlyFt232rAndFtXAreUsableByDescriptor) {
  for (std::uint32_t bcd = 0; bcd <= 0xFFFF; bcd += 0x0100) {
    const bool usable = isUsableChip(chipTypeFromBcdDevice(static_cast<std::uint16_t>(bcd)));
    EXPECT_EQ(usable, bcd == 0x0600 || bcd == 0x1000) << std::hex << bcd;
  }
}

TEST(FtdiChip, CbusPinsJudgedByTheChipsOwnFunctionCodes) {
  struct Case {
    ChipType type;
    int cbus2, cbus3;
    CbusConfig expected;
  };
  const Case cases[] = {
      {ChipType::Ft232R, 0x0A, 0x0A, CbusConfig::Gpio},
      {ChipType::FtXSeries, 0x08, 0x08, CbusConfig::Gpio},
      // Factory defaults: FT232R CBUS2 = TXDEN, CBUS3 = PWREN; FT-X CBUS2 = TXLED, CBUS3 = SLEEP.
      {ChipType::Ft232R, 0x00, 0x01, CbusConfig::NotGpio},
      {ChipType::FtXSeries, 0x01, 0x05, CbusConfig::NotGpio},
      // One line of the two is not enough: the device needs both.
      {ChipType::Ft232R, 0x0A, 0x01, CbusConfig::NotGpio},
      {ChipType::Ft232R, 0x01, 0x0A, CbusConfig::NotGpio},
      {ChipType::FtXSeries, 0x08, 0x00, CbusConfig::NotGpio},
      {ChipType::FtXSeries, 0x00, 0x08, CbusConfig::NotGpio},
      // The I/O-mode code of one family is something else on the other
      // (a 12 MHz clock on the FT232R, a 24 MHz clock on the FT-X).
      {ChipType::Ft232R, 0x08, 0x08, CbusConfig::NotGpio},
      {ChipType::FtXSeries, 0x0A, 0x0A, CbusConfig::NotGpio},
      // Chips without CBUS bit-bang of this kind cannot be judged.
      {ChipType::Ft232H, 0x08, 0x08, CbusConfig::Unknown},
      {ChipType::Ft2232H, 0x0A, 0x0A, CbusConfig::Unknown},
      {ChipType::Unknown, 0x0A, 0x0A, CbusConfig::Unknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(judgeCbusFunctions(c.type, c.cbus2, c.cbus3), c.expected)
        << "type " << static_cast<int>(c.type) << " CBUS2 " << c.cbus2 << " CBUS3 " << c.cbus3;
  }
}

}  // namespace
}  // namespace navk
