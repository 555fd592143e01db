#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace navk::test {

// A read-all reply written out by hand, independent of the program's and the
// simulator's offset tables: every field has a value of its own (two-byte
// fields differ in both bytes), so a field taken from the wrong offset shows.
// Static evaluation (Config 0x40), output on and CH1 marked (state 0x05),
// signal present.
inline constexpr std::array<std::uint8_t, 70> kHandWrittenReadAll = {
    // 0..27 the parameter block: carried bytes 11..18, Cycle 4, Config 0x40,
    // min time 10, dyn time 21, offsets 70 and 35, channel times 41/201,
    // 46/211, 51/221, pots 144..146, dyn offset 25, slopes 127/63/31, TK 96
    0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x04, 0x40, 0x0A, 0x15, 0x46, 0x23,
    0x29, 0xC9, 0x2E, 0xD3, 0x33, 0xDD, 0x90, 0x91, 0x92, 0x19, 0x7F, 0x3F, 0x1F, 0x60,
    // 28 P0 500, 30 ADC_IN 291, 32 ADCTemp 505, 34 Max0 625, 36 Max1 642,
    // 38 Max2 659, 40 Summe 1110
    0x01, 0xF4, 0x01, 0x23, 0x01, 0xF9, 0x02, 0x71, 0x02, 0x82, 0x02, 0x93, 0x04, 0x56,
    // 42 DAC 376, 44 DACLin 393, 46..48 pots 97 114 131, 49..51 times 42 59
    // 76, 52 state 0x05, 53 RefMin 820 (its high byte)
    0x01, 0x78, 0x01, 0x89, 0x61, 0x72, 0x83, 0x2A, 0x3B, 0x4C, 0x05, 0x03, 0x34, 0x03,
    // 55 RefMax 837 (low byte), 57 LevelMin 1302, 59 LevelMax 1191, 61
    // RefTemp 488, 63 SummeTK 1081, 65 firmware 31, 66 hardware ID 300, 68
    // required 14, 69 checksum
    0x45, 0x05, 0x16, 0x04, 0xA7, 0x01, 0xE8, 0x04, 0x39, 0x1F, 0x01, 0x2C, 0x0E, 0x49,
};

// What the information panel must show for it, label by label.
struct HandWrittenLabel {
  const char* label;
  const char* text;
};
inline const std::vector<HandWrittenLabel> kHandWrittenLabels = {
    {"lblInfo0", "P0      :500(48/52%)"}, {"lblInfo1", "ADC_IN  :291"},  {"lblDAC", "DAC:376/DACLin:393"},
    {"lblInfo5", "ADCTemp :505"},         {"lblInfo6", "Max0    :625"},  {"lblInfo7", "Max1    :642"},
    {"lblInfo8", "Max2    :659"},         {"lblInfo4", "Summe   :1110"}, {"lblInfo16", "SummeTK :1081"},
    {"lblInfo15", "RefTemp :488"},        {"lblInfo11", "RefMax  :837"}, {"lblInfo10", "RefMin  :820"},
    {"lblInfo13", "LevelMax:1191"},       {"lblInfo12", "LevelMin:1302"}, {"lblCH0", "CH0:t=42 Poti=97"},
    {"lblCH1", "CH1:t=59 Poti=114"},      {"lblCH2", "CH2:t=76 Poti=131"}, {"lblInfo9_0", "Q:Ein"},
    {"lblSignal", "Signal OK"},           {"lblVersion", "V3.1"},        {"lblWVer", "V1.4x"},
    {"lblHWID", "300"},
};

}  // namespace navk::test
