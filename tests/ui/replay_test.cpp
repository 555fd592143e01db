// The window's operations on a replayed trace: a session recorded on the
// simulated unit replays to the same console lines, and a difference planted
// in the recording is told in the console at its line.
#include <QFile>
#include <QPushButton>

#include "form_fixture.h"
#include "replay/replay_driver.h"

namespace navk::test {
namespace {

class WindowReplayTest : public FormFixture {
 protected:
  std::unique_ptr<replay::ReplayDriver> replayDriver;

  // What the operator does: the port search at the start, connect, read,
  // disconnect, close the window.
  void operatorSession() {
    form->bbConnect->click();
    form->bbRead->click();
    form->bbDisconnect->click();
    form->close();
  }

  void closeWindow() {
    form2.reset();
    form.reset();
    link.reset();
  }

  std::string recordSession() {
    start("seed=1");
    operatorSession();
    closeWindow();
    std::string text;
    for (const std::string& line : trace.lines()) text += line + "\n";
    return text;
  }

  // Starts the window again, as a fresh program on the replayed trace.
  void startReplay(const std::string& traceText) {
    replay::TraceParse parsed = replay::parseTrace(traceText);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    history.clear();
    prefs.reset();
    QFile::remove(prefsFile());
    driverInFront = [this, &parsed](AdapterDriver&) -> AdapterDriver& {
      replayDriver = std::make_unique<replay::ReplayDriver>(std::move(*parsed.trace), clock);
      return *replayDriver;
    };
    start();
    // The program shows a difference in the window's console.
    replayDriver->setReporter([this](const std::string& line) { form->session().console.append(line); });
  }

  void TearDown() override {
    closeWindow();
    replayDriver.reset();
  }
};

TEST_F(WindowReplayTest, RecordedSessionReplaysToTheSameConsoleLines) {
  const std::string recorded = recordSession();
  const QStringList recordedLines = history;
  ASSERT_TRUE(recordedLines.contains("Gerät wurde ausgelesen!")) << recordedLines.join("\n").toStdString();

  startReplay(recorded);
  operatorSession();
  closeWindow();
  EXPECT_EQ(history, recordedLines);
  EXPECT_EQ(replayDriver->finish(), std::nullopt);
}

TEST_F(WindowReplayTest, ChangedWriteIsToldInTheConsoleAndTheConnectFails) {
  std::string recorded = recordSession();
  const std::size_t at = recorded.find("WRITE 3: F0 FF EF");
  ASSERT_NE(at, std::string::npos);
  recorded.replace(at, 17, "WRITE 3: F0 FF EE");
  const int line = static_cast<int>(std::count(recorded.begin(), recorded.begin() + static_cast<long>(at), '\n')) + 1;

  startReplay(recorded);
  form->bbConnect->click();
  EXPECT_TRUE(history.contains(QString::fromStdString(
      "Wiedergabe weicht ab in Zeile " + std::to_string(line) +
      ": aufgezeichnet WRITE 3: F0 FF EE, Programm WRITE 3: F0 FF EF")))
      << history.join("\n").toStdString();
  EXPECT_FALSE(history.contains("Mit Gerät verbunden. ID: 42"));
  // From the difference on, the adapter fails for every operation.
  form->bbRead->click();
  EXPECT_FALSE(history.contains("Gerät wurde ausgelesen!")) << history.join("\n").toStdString();
}

}  // namespace
}  // namespace navk::test
