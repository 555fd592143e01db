// The device's state file: what a demo device keeps between runs.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "sim/block_receiver.h"
#include "sim/device_state.h"
#include "support/sim_session.h"
#include "support/temp_dir.h"

namespace navk {
namespace {

TEST(StateFile, TextRoundTripKeepsEverything) {
  sim::DeviceState state = sim::factoryState(31, 0xBEEF, 9);
  state.memory[77] = 0x12;
  state.program[0x100] = 0xAB;
  state.firmwareValid = false;
  sim::DeviceState back;
  ASSERT_EQ(sim::parseState(sim::formatState(state), back), "");
  EXPECT_EQ(back.memory, state.memory);
  EXPECT_EQ(back.program, state.program);
  EXPECT_EQ(back.firmwareVersion, 31);
  EXPECT_FALSE(back.firmwareValid);
  EXPECT_EQ(back.hardwareId(), 0xBEEF);
  EXPECT_EQ(back.updateByte(), 9);
}

TEST(StateFile, RefusesDamagedFilesWithTheLine) {
  const std::string good = sim::formatState(sim::factoryState(23, 42, 0));
  struct Case {
    std::string text;
    const char* mentions;
  };
  const auto replaceLine = [&](const std::string& prefix, const std::string& with) {
    std::string t = good;
    const auto at = t.find(prefix);
    return t.replace(at, t.find('\n', at) - at, with);
  };
  const Case cases[] = {
      {"", "empty"},
      {"hello\n", "line 1: not a simulated device state"},
      {replaceLine("memory 10:", "memory 10: 00"), "line 5"},
      {replaceLine("memory 10:", "memory 11: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"), "bad address"},
      {replaceLine("memory 10:", "# gone"), "memory incomplete"},
      {replaceLine("firmware-version", "firmware-version 300"), "0..255"},
      {replaceLine("firmware-valid", "colour blue"), "unknown entry 'colour'"},
      {good + "program 3A00: 00\n", "bad address"},
      // Negative or oversized addresses used to wrap around and pass the
      // range check, writing before the buffer.
      {replaceLine("memory 10:", "memory -10: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"), "bad address '-10'"},
      {good + "program -40: " + std::string(63, '0') + "\n", "bad address '-40'"},
      {good + "program 100000000: 00\n", "bad address"},
      {replaceLine("memory 10:", "memory 0x10: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"), "bad address"},
      {replaceLine("memory 10:", "memory 10: -1 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"), "bad byte '-1'"},
      {replaceLine("memory 10:", "memory 10: +1 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"), "bad byte '+1'"},
  };
  for (const Case& c : cases) {
    sim::DeviceState state;
    const std::string error = sim::parseState(c.text, state);
    EXPECT_NE(error.find(c.mentions), std::string::npos) << "got: " << error << "\nfor:\n" << c.text;
  }
}

TEST(StateFile, DemoDeviceKeepsSettingsAndFirmwareBetweenRuns) {
  test::TempDir dir;
  const std::string path = dir.file("device.state");
  const std::string options = "state=" + path;
  {
    test::SimSession s(options);
    EXPECT_FALSE(std::filesystem::exists(path));  // nothing changed yet
    s.restartIntoSetup();
    s.request(commandFrame(command::kReadAll), request::kReadAll);
    EXPECT_FALSE(std::filesystem::exists(path));  // reads do not save
    s.writeThenRead(12, 99);
    s.writeThenRead(200, 0x01);
    EXPECT_TRUE(std::filesystem::exists(path));

    // Flash an image that carries version 25.
    s.request(commandFrame(command::kUpdateMode), request::kUpdateMode);
    std::vector<std::uint8_t> bytes{sim::kBootHandshake};
    s.link.AdapterWrite(s.handle, bytes.data(), 1);
    s.link.AdapterRead(s.handle, s.buffer.data(), 2);
    std::vector<std::uint8_t> block{sim::kBlockCount - 1, 0};
    block.resize(2 + sim::kBlockSize, 0xFF);
    block[2 + sim::kVersionTagAddress % sim::kBlockSize] = 25;
    block[3 + sim::kVersionTagAddress % sim::kBlockSize] = static_cast<std::uint8_t>(~25);
    block.push_back(sum8(block));
    s.link.AdapterWrite(s.handle, block.data(), static_cast<int>(block.size()));
    ASSERT_EQ(s.link.AdapterRead(s.handle, s.buffer.data(), 68), 68);
    ASSERT_EQ(s.buffer[67], sim::kBlockAccepted);
    const std::uint8_t end[2] = {0xFF, 0xFF};
    s.link.AdapterWrite(s.handle, end, 2);
    s.link.AdapterRead(s.handle, s.buffer.data(), 2);
  }
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  // Another run, with other identity options: the file wins.
  test::SimSession s(options + ",fw=11,hwid=7");
  s.restartIntoSetup();
  const auto r = s.request(commandFrame(command::kConnect), request::kConnect);
  ASSERT_TRUE(r.valid());
  EXPECT_EQ(r.reply[0], 25);
  EXPECT_EQ(r.reply[1] * 256 + r.reply[2], 256 + 42);
  EXPECT_EQ(s.readByte(12), 99);
  EXPECT_EQ(s.readByte(0xFF), 1);
}

TEST(StateFile, DamagedFileStopsTheWorldFromStarting) {
  test::TempDir dir;
  const std::string path = dir.file("device.state");
  test::writeBytes(path, "navk-sim-state 1\nfirmware-version x\n");
  VirtualClock clock;
  std::string error;
  auto world = sim::SimWorld::create(*sim::parseSimOptions("state=" + path).config, clock, error);
  EXPECT_EQ(world, nullptr);
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
}

TEST(StateFile, APathThatIsNoReadableFileStopsTheWorldAndNamesWhatItIs) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.file("folder.state"));
  ASSERT_EQ(::mkfifo(dir.file("fifo.state").c_str(), 0600), 0);  // an open would wait for a writer
  const std::pair<std::string, std::string> cases[] = {
      {dir.file("folder.state"), ": it is a directory"},
      {dir.file("fifo.state"), ": it is a FIFO"},
      {"/dev/zero", ": it is a device"},
      {"/proc/self/mem", ": read error"},
  };
  for (const auto& [path, what] : cases) {
    VirtualClock clock;
    std::string error;
    auto world = sim::SimWorld::create(*sim::parseSimOptions("state=" + path).config, clock, error);
    EXPECT_EQ(world, nullptr) << path;
    EXPECT_EQ(error, "cannot read the state file " + path + what);
  }
}

TEST(StateFile, UnwritableFileIsReportedNotFatal) {
  test::TempDir dir;
  test::SimSession s("state=" + dir.file("missing-folder/device.state"));
  s.restartIntoSetup();
  EXPECT_EQ(s.writeThenRead(12, 99), 99);  // the device goes on working
  EXPECT_NE(s.device().saveError().find("cannot write"), std::string::npos);
}

}  // namespace
}  // namespace navk
