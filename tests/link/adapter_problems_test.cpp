// Adapter failures reach the result of the call and the console, once each,
// worded in one place; the driver's hints for the operator come the same way.

#include <gtest/gtest.h>

#include "link/adapter_access.h"
#include "link/connection.h"
#include "sim/sim_driver.h"
#include "support/forwarding_driver.h"

namespace navk {
namespace {

// Wires a simulated driver behind a forwarding driver, so the failures, short writes and hints a
// test sets on `driver` reach AdapterAccess as if the adapter produced them, while `inner` keeps
// the adapter state the tests check.
class AdapterProblemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The adapter's port number 7 matches setComPort(7); this is the adapter every test expects
    // EnsureAdapterOpen to open.
    adapter = &inner.addAdapter(sim::SimAdapterConfig{ChipType::Ft232R, 7});
    link.setComPort(7);
    link.setProblemConsole(&console);
  }

  VirtualClock clock;
  sim::SimulatedDriver inner{clock};
  test::ForwardingDriver driver{inner};
  AdapterAccess link{driver, clock};
  RecordingConsole console;
  // Points into `inner`, which owns the adapter; set in SetUp.
  sim::SimAdapter* adapter = nullptr;
};

// Each case makes one configuration call fail after the adapter was found. The open must then fail
// as a whole, report false to the observer exactly once, give the adapter back and print exactly
// one line.
TEST_F(AdapterProblemsTest, ALineThatCannotBeSetUpFailsTheOpen) {
  struct Case {
    AdapterCall call;
    DriverStatus status;
    const char* line;
  };
  const Case cases[] = {
      {AdapterCall::BaudRate, DriverStatus::InvalidParameter,
       "Dongle-Fehler: Einstellen der Baudrate fehlgeschlagen (Wert vom Treiber abgelehnt) !!!"},
      {AdapterCall::LineFormat, DriverStatus::IoError,
       "Dongle-Fehler: Einstellen des Datenformats fehlgeschlagen (Dongle getrennt oder gestört) !!!"},
      {AdapterCall::FlowControl, DriverStatus::IoError,
       "Dongle-Fehler: Einstellen der Flusssteuerung fehlgeschlagen (Dongle getrennt oder gestört) !!!"},
      {AdapterCall::Timeouts, DriverStatus::OtherError,
       "Dongle-Fehler: Einstellen der Zeitgrenzen fehlgeschlagen (Treiberstatus 18) !!!"},
  };
  std::vector<bool> opened;
  link.setOpenObserver([&](bool ok) { opened.push_back(ok); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Lines and observer calls pile up across cases, so both are emptied before each one.
    console.lines.clear();
    opened.clear();
    driver.failing = c.call;
    driver.failStatus = c.status;

    link.EnsureAdapterOpen();

    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(opened, std::vector<bool>{false}) << "the port list turns red";
    EXPECT_FALSE(adapter->isOpen()) << "the half-configured adapter is given back";
    EXPECT_EQ(console.lines, std::vector<std::string>{c.line});
  }
  // With no failure armed the same link opens normally, so the failed attempts left nothing behind
  // that blocks a later open.
  driver.failing.reset();
  link.EnsureAdapterOpen();
  EXPECT_TRUE(link.isOpen());
  // The observer captures `opened` by reference; clearing it keeps the link from holding a lambda
  // into a local that dies with the test body.
  link.setOpenObserver(nullptr);
}

TEST_F(AdapterProblemsTest, EveryFailedCallIsToldAndReturnedButHandleZeroStaysQuiet) {
  link.EnsureAdapterOpen();
  const AdapterHandle h = link.handle();
  const std::uint8_t bytes[3] = {1, 2, 3};
  std::uint8_t buffer[3] = {};

  // Only 2 of the 3 bytes go out: the call returns -2, and the console line names 2 of 3 bytes
  // sent.
  driver.writeAtMost = 2;
  EXPECT_EQ(link.AdapterWrite(h, bytes, 3), -2);
  driver.writeAtMost.reset();
  driver.failing = AdapterCall::Read;
  EXPECT_EQ(link.AdapterRead(h, buffer, 3), -1);
  driver.failing = AdapterCall::Pins;
  EXPECT_EQ(link.SetCbusPins(h, kCbusAllOutputs, kCbus2Low), -1);
  EXPECT_EQ(console.lines, (std::vector<std::string>{
                               "Dongle-Fehler: Schreiben fehlgeschlagen (nur 2 von 3 Bytes gesendet) !!!",
                               "Dongle-Fehler: Lesen fehlgeschlagen (Dongle getrennt oder gestört) !!!",
                               "Dongle-Fehler: Schalten der CBUS-Pins fehlgeschlagen (Dongle getrennt oder gestört) !!!",
                           }));
  // Only the latest failure is kept: the pin change, not the earlier write or read.
  ASSERT_TRUE(link.lastProblem().has_value());
  EXPECT_EQ(link.lastProblem()->call, AdapterCall::Pins);

  // No adapter open: the port list said so already.
  console.lines.clear();
  // With handle 0 each call returns -1 and prints no console line.
  EXPECT_EQ(link.AdapterWrite(0, bytes, 3), -1);
  EXPECT_EQ(link.AdapterRead(0, buffer, 3), -1);
  EXPECT_EQ(link.SetCbusPins(0, kCbusAllOutputs, kCbus2Low), -1);
  EXPECT_TRUE(console.lines.empty());
}

TEST_F(AdapterProblemsTest, TheDriversHintsBecomeConsoleLinesThatPointToTheTroubleshooting) {
  // Open hints carry bus and device numbers, printed with three digits, so bus 1 and device 4
  // become 001 and 004. The NoPermission line uses its own wording instead of the driver's text,
  // while the OpenFailed line quotes that text. Neither hint keeps the adapter from opening.
  driver.hintsAtOpen = {{DriverHint::Kind::NoPermission, 1, 4, "usb_open() failed"},
                        {DriverHint::Kind::OpenFailed, 3, 12, "unable to claim usb device"}};
  driver.hintsAtPins = {{DriverHint::Kind::CbusNotGpio, 0, 0, ""}};
  link.EnsureAdapterOpen();
  ASSERT_TRUE(link.isOpen());
  EXPECT_EQ(console.lines,
            (std::vector<std::string>{
                "Dongle-Fehler: keine Berechtigung für den Dongle an USB-Bus 001 Gerät 004 (udev-Regel fehlt?), "
                "siehe docs/linux-adapters.md (Troubleshooting)",
                "Dongle-Fehler: der Dongle an USB-Bus 003 Gerät 012 lässt sich nicht öffnen (unable to claim usb "
                "device), siehe docs/linux-adapters.md (Troubleshooting)",
            }));
  console.lines.clear();
  // Both pin changes succeed and both meet the CbusNotGpio hint, yet only one line is printed.
  EXPECT_EQ(link.SetCbusPins(link.handle(), kCbusAllOutputs, kCbus3Low), 0);
  EXPECT_EQ(link.SetCbusPins(link.handle(), kCbusAllOutputs, kCbus2Low), 0);
  EXPECT_EQ(console.lines, std::vector<std::string>{
                               "Dongle-Fehler: CBUS2/CBUS3 des Dongles sind nicht als GPIO eingestellt, das Gerät "
                               "kann nicht neu gestartet werden, siehe docs/linux-adapters.md (Troubleshooting)"})
      << "each hint once";
}

// For each sequence, every pin change in turn is refused, plus one round where none is. The run
// must stop at the refusal, skip every later wait and print one line only when it failed.
TEST_F(AdapterProblemsTest, ARestartStopsAtTheFirstRefusedPinChange) {
  struct Case {
    const char* name;
    bool (*restart)(AdapterAccess&, AdapterHandle);
    int steps;                             // pin changes of the whole sequence
    std::vector<long long> wholeWaits;     // its waits
  };
  const Case cases[] = {
      {"setup", restartIntoSetupMode, 5, {kRestartHoldMs, kModeSettleMs}},
      {"operating", restartIntoOperatingMode, 3, {kRestartHoldMs}},
  };
  for (const Case& c : cases) {
    for (int refused = 0; refused <= c.steps; ++refused) {
      SCOPED_TRACE(std::string(c.name) + ", refused pin change " + std::to_string(refused));
      // Each round starts from a freshly opened adapter. Console and waits are cleared after the
      // open, so only the restart's own output is compared.
      link.closeProgramHandle();
      link.EnsureAdapterOpen();
      console.lines.clear();
      clock.clearWaits();
      driver.pinChanges = 0;
      // Armed after the open, so the open's own calls are not refused. With failAfter = refused,
      // that many pin changes pass and the next one fails.
      driver.failing = AdapterCall::Pins;
      driver.failAfter = refused;  // == steps: none is refused

      const bool restarted = c.restart(link, link.handle());

      EXPECT_EQ(restarted, refused == c.steps);
      EXPECT_EQ(driver.pinChanges, refused) << "no pin change after the refused one";
      // The waits that come before the refused step, and none after it.
      std::vector<long long> waits;
      for (const auto& w : clock.waits()) waits.push_back(toMs(w.length));
      std::vector<long long> expected;
      // The setup sequence holds after its second pin change and settles after its fourth. For
      // example, refused = 3 lets two changes and the hold through, then stops, giving
      // {kRestartHoldMs}.
      if (c.steps == 5) {
        if (refused >= 2) expected.push_back(kRestartHoldMs);
        if (refused >= 4) expected.push_back(kModeSettleMs);
      } else if (refused >= 2) {
        expected.push_back(kRestartHoldMs);
      }
      EXPECT_EQ(waits, expected);
      EXPECT_EQ(console.lines.size(), restarted ? 0u : 1u);
    }
  }
  driver.failing.reset();
}

TEST_F(AdapterProblemsTest, AConnectWhoseRestartFailsIsNotConnectedAndGivesTheWindowBack) {
  link.EnsureAdapterOpen();
  // Three pin changes pass and the fourth is refused.
  driver.failing = AdapterCall::Pins;
  driver.failAfter = 3;  // CBUS2 does not rise
  std::vector<bool> windowEnabled;
  const ConnectResult r = connectDevice(link, console, false, [&](bool on) { windowEnabled.push_back(on); });
  EXPECT_EQ(r.status, ConnectStatus::AdapterFailed);
  // The window is disabled for the attempt and enabled again although it failed; the console shows
  // the pin failure, then the not-connected line.
  EXPECT_EQ(windowEnabled, (std::vector<bool>{false, true}));
  EXPECT_EQ(console.lines,
            (std::vector<std::string>{
                "Dongle-Fehler: Schalten der CBUS-Pins fehlgeschlagen (Dongle getrennt oder gestört) !!!",
                "NICHT verbunden(1) !"}));
}

}  // namespace
}  // namespace navk
