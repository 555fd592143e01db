#include "replay/trace_file.h"

#include <gtest/gtest.h>

namespace navk::replay {
namespace {

// A real adapter's trace (handles) with the listing, a failed call and a
// fault note: every field the replay uses.
constexpr const char* kRealTrace =
    "     0.010 - ADAPTER index=0 type=5 flags=0x00000000 id=0x04036001 location=0x0102 serial=FT9 description=FT232R USB UART\n"
    "     0.020 - EEPROM index=0 word=0x43 value=0x5A7F\n"
    "     0.021 - EEPROM index=1 word=0x43 status=3\n"
    "\n"
    "     0.030 H1 OPEN handle=1 index=0\n"
    "     0.040 H1 CONFIG timeouts read=1500 write=0\n"
    "     0.041 H1 CONFIG baud=2400 status=4\n"
    "     0.050 H1 PINS CBUS3..0=0111\n"
    "     0.060 - WAIT 500\n"
    "   500.000 H1 WRITE 3: F0 FF EF\n"
    "   512.500 H1 READ 3/3: F0 FF EF\n"
    "  2012.500 H1 READ 5/0:\n"
    "  2012.600 H1 READ 5/ERR:\n"
    "  2012.700 H1 PURGE rx tx\n"
    "  2012.800 - NOTE CBUS check: fine\n"
    "  2012.900 H1 CLOSE handle=1\n";

TEST(TraceFile, RealAdapterTraceGivesEveryField) {
  const TraceParse parsed = parseTrace(kRealTrace);
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  const auto& e = parsed.trace->events;
  ASSERT_EQ(e.size(), 15u);
  EXPECT_EQ(parsed.trace->lineCount, 16);
  EXPECT_EQ(e[0].detail.description, "FT232R USB UART");
  EXPECT_EQ(e[0].detail.serialNumber, "FT9");
  EXPECT_EQ(e[0].detail.type, ChipType::Ft232R);
  EXPECT_EQ(e[0].detail.location, 0x0102u);
  EXPECT_EQ(e[1].word, 0x5A7F);
  EXPECT_EQ(e[2].failure, DriverStatus::DeviceNotOpened);
  EXPECT_EQ(e[3].line, 5) << "blank lines count";
  EXPECT_EQ(e[3].handle, 1u);
  EXPECT_EQ(e[3].index, 0);
  EXPECT_EQ(e[4].setting, "timeouts read=1500 write=0");
  EXPECT_EQ(e[5].setting, "baud=2400");
  EXPECT_EQ(e[5].failure, DriverStatus::IoError);
  EXPECT_EQ(e[6].pins, 0b0111);
  EXPECT_EQ(e[7].waitMs, 500);
  EXPECT_EQ(e[8].bytes, (std::vector<std::uint8_t>{0xF0, 0xFF, 0xEF}));
  EXPECT_EQ(e[8].text, "WRITE 3: F0 FF EF");
  EXPECT_DOUBLE_EQ(e[8].stampMs, 500.0);
  EXPECT_EQ(e[10].count, 5u);
  EXPECT_EQ(e[10].got, 0u);
  EXPECT_EQ(e[11].got, std::nullopt);
  EXPECT_EQ(e[11].failure, DriverStatus::IoError);
  EXPECT_EQ(e[12].purgeMask, kPurgeRx | kPurgeTx);

  std::string sides;
  for (const TraceEvent& ev : e) sides += "PWL"[static_cast<int>(sideOf(ev.kind))];
  EXPECT_EQ(sides, "LLLPPPPPPPPPPWP");
}

TEST(TraceFile, SimulatorTraceLinesAreTheDevicesSide) {
  const TraceParse parsed = parseTrace(
      "     0.000 A1 OPEN handle=2\n"
      "   812.501 A1 ECHO 3: F0 FF EF\n"
      "   815.501 A1 DEVICE 5: 17 00 2A 0E 4F\n"
      "   815.600 A1 UNPLUG\n"
      "   815.700 A1 REPLUG\n"
      "   815.800 A1 WRITE 3: F0\n"
      "   815.900 A1 READ 5/ERR\n"
      "   816.000 A1 PINS ignored: CBUS pins are not configured as GPIO\n");
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  const auto& e = parsed.trace->events;
  EXPECT_EQ(e[0].index, std::nullopt);
  for (int i : {1, 2, 3, 4}) EXPECT_EQ(sideOf(e[i].kind), Side::World) << e[i].text;
  EXPECT_EQ(e[5].bytes.size(), 1u) << "the part of a write the adapter took before it vanished";
  EXPECT_EQ(e[6].failure, DriverStatus::IoError);
  EXPECT_TRUE(e[7].pinsIgnored);
}

struct Malformed {
  const char* line;
  const char* error;
};

class MalformedLine : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedLine, IsRefusedWithItsLineNumber) {
  const TraceParse parsed = parseTrace(std::string("     0.000 A1 OPEN handle=1\n\n") + GetParam().line + "\n");
  EXPECT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.errorLine, 3);
  EXPECT_EQ(parsed.error, std::string("line 3: ") + GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedLine,
    ::testing::Values(Malformed{"abc A1 OPEN handle=1", "expected a time stamp, found \"abc\""},
                      Malformed{"-1.0 A1 OPEN handle=1", "expected a time stamp, found \"-1.0\""},
                      Malformed{"1.0", "expected an adapter name"},
                      Malformed{"1.0 A1 JUMP 3", "unknown event \"JUMP\""},
                      Malformed{"1.0 A1 WRITE 2: F0 FF EF", "byte count does not match the bytes"},
                      Malformed{"1.0 A1 WRITE 3 F0 FF EF", "missing ':' before the bytes"},
                      Malformed{"1.0 A1 WRITE 1: F0F", "bad byte \"F0F\""},
                      Malformed{"1.0 A1 WRITE 1: G0", "bad number for byte: \"G0\""},
                      Malformed{"1.0 A1 READ 3: F0 FF EF", "READ needs asked/got"},
                      Malformed{"1.0 A1 READ 3/4: F0 FF EF 00", "a read got more than it asked for"},
                      Malformed{"1.0 A1 READ 3/2: F0", "byte count does not match the bytes"},
                      Malformed{"1.0 A1 ECHO 3/1: F0", "only READ has asked/got"},
                      Malformed{"1.0 A1 PINS CBUS3..0=012", "PINS needs four levels"},
                      Malformed{"1.0 A1 PINS CBUS3..0=0120", "PINS levels are 0 or 1"},
                      Malformed{"1.0 A1 PURGE rx all", "PURGE takes rx and tx, not \"all\""},
                      Malformed{"1.0 A1 CONFIG parity=none", "CONFIG takes baud= or timeouts"},
                      Malformed{"1.0 A1 OPEN handel=1", "expected handle=, found \"handel=1\""},
                      Malformed{"1.0 A1 OPEN handle=1 index=0 more", "unexpected \"more\""},
                      Malformed{"1.0 A1 WAIT 500", "WAIT belongs to adapter -"},
                      Malformed{"1.0 - WAIT soon", "bad number for WAIT: \"soon\""},
                      Malformed{"1.0 - WAIT -5", "a WAIT is never negative"},
                      Malformed{"nan - WAIT 5", "expected a time stamp, found \"nan\""},
                      Malformed{"inf - WAIT 5", "expected a time stamp, found \"inf\""},
                      Malformed{"1e14 - WAIT 5", "expected a time stamp, found \"1e14\""},
                      Malformed{"1.0 A1 EEPROM index=0 word=0x43 value=0x1", "listing lines belong to adapter -"},
                      Malformed{"1.0 - EEPROM index=0 word=0x43 value=0x10000",
                                "bad number for value: \"10000\""},
                      Malformed{"1.0 - ADAPTER index=0 type=5 flags=0 id=0 location=0 description=x",
                                "ADAPTER needs serial= and description="}));

TEST(TraceFile, UnreadableFileGivesTheReason) {
  const TraceParse parsed = readTrace("/nonexistent/wire.trace");
  EXPECT_FALSE(parsed.ok());
  EXPECT_NE(parsed.error.find("/nonexistent/wire.trace"), std::string::npos) << parsed.error;
}

}  // namespace
}  // namespace navk::replay
