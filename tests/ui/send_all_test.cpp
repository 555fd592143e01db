#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <array>

#include "form_fixture.h"

namespace navk::test {
namespace {

using SendAllTest = FormFixture;

TEST_F(SendAllTest, WritesTheWholeBlockWaitsAndVerifies) {
  start();
  connectDevice();
  auto* f = form.get();
  f->udMinTime->setPosition(7);
  const std::size_t traceStart = trace.lines().size();
  dialogs.answers.push_back(true);
  f->bbSend->click();

  ASSERT_EQ(dialogs.questions.size(), 1u);
  EXPECT_EQ(dialogs.questions[0], "ACHTUNG:\nSollen alle Einstellungen übertragen werden ?\n");
  EXPECT_EQ(log().mid(0, 2), (QStringList{"Übertrage die Einstellungen...", "Prüfe die Übertragung..."}));
  EXPECT_EQ(log().last(), "Die Einstellungen wurden übertragen!");

  // On the wire: 28 write frames, the pause, then the read-back request.
  std::vector<std::string> events(trace.lines().begin() + static_cast<std::ptrdiff_t>(traceStart), trace.lines().end());
  std::vector<std::string> writes;
  std::size_t waitAt = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].find(" WRITE 3: ") != std::string::npos) writes.push_back(events[i].substr(events[i].find("WRITE")));
    if (events[i].find("WAIT 450") != std::string::npos) waitAt = writes.size();
  }
  ASSERT_GE(writes.size(), 28u + 2);
  const ParameterBlock& b = f->session().block;
  for (int a = 0; a < 28; ++a) {
    const auto frame = writeByteFrame(static_cast<std::uint8_t>(a), b[static_cast<std::size_t>(a)])->bytes();
    EXPECT_EQ(writes[static_cast<std::size_t>(a)], "WRITE 3: " + sim::WireTrace::hex(frame)) << a;
  }
  EXPECT_EQ(waitAt, 28u) << "the 450 ms pause comes right after the last write";
  EXPECT_EQ(writes[28], "WRITE 3: 0D FF 0C");
  EXPECT_EQ(b[10], 7);
  EXPECT_EQ(device().state().memory[10], 7);
  EXPECT_TRUE(f->bbSend->isEnabled());
  EXPECT_FALSE(f->pbAktiv->isVisible());
}

TEST_F(SendAllTest, ABadReadBackRepeatsTheWholeTransferThreeTimes) {
  start();
  connectDevice();
  device().faults().checksumOff = true;
  dialogs.answers.push_back(true);
  form->bbSend->click();
  EXPECT_EQ(traceEvents("WAIT 450").size(), 3u) << "one pause per round";
  EXPECT_EQ(traceEvents("WRITE 3: 0D FF 0C").size() - 1, 9u) << "three read-backs of three tries each";
  EXPECT_EQ(log().last(), "Fehler beim Auslesen der Einstellungen!");
  EXPECT_TRUE(logHas("Keine oder falsche Antwort vom Gerät !!!"));
  EXPECT_TRUE(form->bbSend->isEnabled());
}

TEST_F(SendAllTest, ADeviceThatDoesNotTakeTheBytesFailsAfterThreeRoundsAndNamesTheByte) {
  start("fault=nowrite");
  connectDevice();
  auto* f = form.get();
  f->udOffsetMin->setPosition(99);  // the device holds 60
  dialogs.answers.push_back(true);
  f->bbSend->click();

  EXPECT_EQ(traceEvents("WAIT 450").size(), 3u) << "a difference fails the round";
  EXPECT_EQ(log(), (QStringList{"Übertrage die Einstellungen...", "Prüfe die Übertragung...",
                                "Einstellung an Adresse 12 nicht übernommen: gesendet 99, gelesen 60 !!!",
                                "Das Gerät hat die Einstellungen nicht übernommen!"}));
  EXPECT_FALSE(history.contains("Die Einstellungen wurden übertragen!"));
  EXPECT_EQ(device().state().memory[12], 60);
  EXPECT_EQ(f->udOffsetMin->position(), 99) << "the editor keeps what was meant to be sent";
  EXPECT_TRUE(f->bbSend->isEnabled());
}

TEST_F(SendAllTest, TheLastRoundSaysWhetherReadingFailedOrTheDeviceDidNotTakeTheSettings) {
  // Each round's fault is switched on when the round announces itself.
  enum class Fault { None, NotTaken, BadChecksum };
  struct Case {
    const char* name;
    std::array<Fault, 3> rounds;
    const char* lastLine;
    bool namesTheByte;
  };
  const Case cases[] = {
      {"taken at the last round", {Fault::NotTaken, Fault::BadChecksum, Fault::None},
       "Die Einstellungen wurden übertragen!", false},
      {"read back but different", {Fault::BadChecksum, Fault::BadChecksum, Fault::NotTaken},
       "Das Gerät hat die Einstellungen nicht übernommen!", true},
      {"different, then not read back", {Fault::NotTaken, Fault::NotTaken, Fault::BadChecksum},
       "Fehler beim Auslesen der Einstellungen!", false},
  };
  start();
  connectDevice();
  type("warning no\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* f = form.get();
    f->udOffsetMin->setPosition(f->udOffsetMin->position() + 1);
    int round = 0;
    const QMetaObject::Connection watch =
        QObject::connect(f->Memo1, &ui::ConsoleMemo::lineAppended, [&](const QString& line) {
          if (line != "Übertrage die Einstellungen...") return;
          const Fault fault = c.rounds[static_cast<std::size_t>(std::min(round++, 2))];
          // A round without a valid read-back leaves nothing in the device either.
          device().faults().writesIgnored = fault != Fault::None;
          device().faults().checksumOff = fault == Fault::BadChecksum;
        });
    f->bbSend->click();
    QObject::disconnect(watch);
    device().faults() = {};

    EXPECT_EQ(round, 3);
    EXPECT_EQ(log().last().toStdString(), c.lastLine);
    EXPECT_EQ(logHas("Fehler beim Auslesen der Einstellungen!"), QString(c.lastLine).startsWith("Fehler"))
        << "one closing line, never both";
    EXPECT_EQ(!log().filter("nicht übernommen: gesendet").isEmpty(), c.namesTheByte);
  }
}

TEST_F(SendAllTest, NoQuestionWithWarningsOffAndNothingSentOnNo) {
  start();
  connectDevice();
  const std::size_t writesBefore = traceEvents("WRITE").size();
  form->bbSend->click();  // answered No
  EXPECT_EQ(traceEvents("WRITE").size(), writesBefore);
  EXPECT_EQ(dialogs.questions.size(), 1u);

  type("warning no\n");
  form->bbSend->click();
  EXPECT_EQ(dialogs.questions.size(), 1u) << "no second question";
  EXPECT_EQ(log().last(), "Die Einstellungen wurden übertragen!");
}

TEST_F(SendAllTest, VerboseSendListsSentAndReadBytes) {
  start();
  connectDevice();
  type("parsu\n");
  dialogs.answers.push_back(true);
  form->bbSend->click();
  // The refreshing read-all at the end clears the log again (verbose), so
  // look at everything that was logged.
  const QStringList lines = history;
  const auto first = lines.indexOf(QRegularExpression("Send:.*"));
  ASSERT_GE(first, 0);
  EXPECT_EQ(lines.filter(QRegularExpression("^Send:\\d+ - Read:\\d+$")).size(), 28);
  EXPECT_EQ(lines[first + 10], QString("Send:%1 - Read:%1").arg(form->session().block[10]));
  EXPECT_EQ(lines[first + 28], "Die Einstellungen wurden übertragen!");
}

TEST_F(SendAllTest, ABadPotentiometerTextSendsNothingAndLeavesTheButtonUsable) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"zwei", "'zwei' ist kein gültiger Integerwert"},
      // Stored modulo 256 these would go out as 44 and 255.
      {"300", "'300' liegt nicht im Bereich 0-255"},
      {"-1", "'-1' liegt nicht im Bereich 0-255"},
      {"256", "'256' liegt nicht im Bereich 0-255"},
  };
  storePreference("Admin", 1);
  start();
  connectDevice();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    dialogs.errors.clear();
    form->edPot2->setText(c.text);
    dialogs.answers.push_back(true);
    const std::size_t writesBefore = traceEvents("WRITE").size();
    form->bbSend->click();
    EXPECT_EQ(traceEvents("WRITE").size(), writesBefore);
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{c.error});
    EXPECT_TRUE(form->bbSend->isEnabled());
    EXPECT_FALSE(form->pbAktiv->isVisible());
  }
  // The ends of the range go out as they are.
  for (const char* text : {"0", "255"}) {
    form->edPot2->setText(text);
    dialogs.answers.push_back(true);
    form->bbSend->click();
    EXPECT_EQ(device().state().memory[22], QString(text).toInt()) << text;
  }
}

TEST_F(SendAllTest, WithoutAnAdapterItEndsAfterThreeRounds) {
  start();
  connectDevice();
  form->session().read.readSucceeded = true;
  world->adapter(0).unplug();
  form->bbSearchCom->click();  // finds nothing; the send button keeps its state
  form->bbSend->setEnabled(true);
  dialogs.answers.push_back(true);
  form->bbSend->click();
  EXPECT_EQ(log().last(), "Fehler beim Auslesen der Einstellungen!");
  EXPECT_TRUE(form->bbSend->isEnabled());
}

TEST_F(SendAllTest, ANewOffsetShowsInTheLevelsAfterTheSend) {
  start();
  connectDevice();
  auto* f = form.get();
  type("warning no\n");
  writeDeviceByte(9, 0x00);  // static evaluation
  f->bbRead->click();
  const unsigned before = f->operations().lastReply().live.levelMin;
  f->udOffsetMin->setPosition(f->udOffsetMin->position() + 50);
  f->bbSend->click();
  const unsigned after = f->operations().lastReply().live.levelMin;
  EXPECT_NEAR(static_cast<double>(after) - before, 50.0, 1.0);
  EXPECT_EQ(f->lblInfo12->text(), QString("LevelMin:%1").arg(after));
  EXPECT_EQ(f->Chart1->levelValue("Series2"), after);
}

}  // namespace
}  // namespace navk::test
