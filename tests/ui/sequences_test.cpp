// The sequences of the device link as they go over the wire from the
// window's buttons: pin levels in their order, the waits, the purges, the
// requests and reads. A step left out, moved or added shows here.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "form_fixture.h"
#include "support/read_all_fixture.h"
#include "support/temp_dir.h"

namespace navk::test {
namespace {

using Wire = std::vector<std::string>;

class SequencesTest : public FormFixture {
 protected:
  // The events from the first one equal to `first` on, `count` of them.
  static Wire from(const Wire& all, const std::string& first, std::size_t count) {
    const auto it = std::find(all.begin(), all.end(), first);
    if (it == all.end()) return {"<no " + first + ">"};
    return Wire(it, it + static_cast<std::ptrdiff_t>(std::min<std::size_t>(count, all.end() - it)));
  }
};

TEST_F(SequencesTest, ConnectRestartsIntoSetupModeDiscardsTheBootNoiseAndAsksForTheIdentity) {
  // A starting device puts stray bytes on the line: only the discard before
  // the request keeps them out of the identity reply.
  start("fault=boot-noise");
  const std::size_t mark = trace.lines().size();
  form->bbConnect->click();
  ASSERT_TRUE(logHas("Mit Gerät verbunden. ID: 42")) << log().join("\n").toStdString();

  const Wire expected = {
      "PINS CBUS3..0=0111",  // CBUS3 low
      "PINS CBUS3..0=0011",  // CBUS2 low: the device is held in reset
      "WAIT 500",
      "PINS CBUS3..0=1011",  // CBUS3 high ...
      "PINS CBUS3..0=1111",  // ... while CBUS2 rises: setup mode
      "WAIT 250",
      "PINS CBUS3..0=0111",  // CBUS3 low again
      "PURGE rx tx",
      "WAIT 50",
      "WRITE 3: F0 FF EF",
      "READ 3/3",
      "READ 5/5",
      "WAIT 650",  // no purge after the identity
      "WRITE 3: 0D FF 0C",
  };
  EXPECT_EQ(from(wire(mark), "PINS CBUS3..0=0111", expected.size()), expected);
  EXPECT_EQ(device().mode(), sim::NavkDevice::Mode::Setup);
}

TEST_F(SequencesTest, DisconnectRestartsIntoOperatingModeWithTheModeLineLow) {
  struct Case {
    const char* name;
    bool connectFirst;
    Wire expected;
  };
  const Case cases[] = {
      // From power-on all pins are high: the mode line must be pulled low
      // first, or the device would start in setup mode again.
      {"after power-on", false,
       {"PINS CBUS3..0=0111", "PINS CBUS3..0=0011", "WAIT 500", "PINS CBUS3..0=0111"}},
      // After a connect CBUS3 is low already; no other step comes between.
      {"after a connect", true, {"PINS CBUS3..0=0011", "WAIT 500", "PINS CBUS3..0=0111"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start("fault=boot-noise");
    if (c.connectFirst) connectDevice();
    const std::size_t mark = trace.lines().size();
    form->bbDisconnect->click();
    const Wire all = wire(mark);
    const auto firstPins = std::find_if(all.begin(), all.end(), [](const std::string& e) { return e.rfind("PINS", 0) == 0; });
    EXPECT_EQ(Wire(firstPins, all.end()), c.expected) << "nothing sent, nothing purged";
    EXPECT_EQ(device().mode(), sim::NavkDevice::Mode::Operating);
    EXPECT_EQ(log().last(), "Verbindung getrennt, Gerät im Betriebsmodus !");
    form.reset();
  }
}

TEST_F(SequencesTest, EachRequestWaitsAndPurgesWhereItsRowSays) {
  storePreference("Admin", 1);
  start();
  connectDevice();
  type("mirtak\n");
  struct Case {
    const char* name;
    std::function<void()> run;
    Wire expected;  // from the request on
  };
  const std::vector<Case> cases = {
      {"read-all: purge after the reply", [this] { form->bbRead->click(); },
       {"WRITE 3: 0D FF 0C", "READ 3/3", "READ 70/70", "PURGE rx tx"}},
      {"version: purge after the reply", [this] { form->bbReadVersion->click(); },
       {"WRITE 3: 02 FF 01", "READ 3/3", "READ 5/5", "PURGE rx tx"}},
      {"info: 250 ms before the pair, no purge", [this] { form->bInfo->click(); },
       {"WRITE 3: FF FE FD", "READ 3/3", "WAIT 250", "READ 2/2"}},
      {"recalibrate: purge right after the echo, then 500 ms", [this] { form->bNeuEinmessen->click(); },
       {"WRITE 3: 0E FF 0D", "READ 3/3", "PURGE rx tx", "WAIT 500", "WRITE 3: 0D FF 0C"}},
      {"memory image: 250 ms, 256 bytes, purge",
       [this] { form2->bReadAll->click(); },
       {"WRITE 3: 0C FF 0B", "READ 3/3", "WAIT 250", "READ 256/256", "PURGE rx tx"}},
      {"one byte: 250 ms, no purge",
       [this] {
         form2->udAdrStart->setPosition(30);
         form2->udAdrEnd->setPosition(30);
         form2->bRead->click();
       },
       {"WRITE 3: 1E FE 1C", "READ 3/3", "WAIT 250", "READ 2/2"}},
      {"verified write: 333 ms, read back, no purge",
       [this] {
         form->edID->setText("42");
         dialogs.answers.push_back(true);
         form->bbSendID->click();
       },
       {"WRITE 3: 00 C8 C8", "READ 3/3", "WAIT 333", "WRITE 3: C8 FE C6", "READ 3/3", "WAIT 250", "READ 2/2",
        "WRITE 3: 2A C9 F3"}},
  };
  // The catalogue the ID programming needs.
  const std::string catalogue = (dir.path() + "/ids.json").toStdString();
  writeBytes(catalogue, R"({"IDS":[{"ID":42,"TYP":"NK-3"}]})");
  form->edPfadID->setText(QString::fromStdString(catalogue));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t mark = trace.lines().size();
    c.run();
    const Wire all = wire(mark);
    const auto request = std::find_if(all.begin(), all.end(), [](const std::string& e) { return e.rfind("WRITE", 0) == 0; });
    EXPECT_EQ(Wire(request, request + static_cast<std::ptrdiff_t>(std::min<std::size_t>(c.expected.size(), all.end() - request))),
              c.expected);
  }
}

TEST_F(SequencesTest, EveryFailedReadAllAttemptIsPurgedBeforeTheNext) {
  start();
  connectDevice();
  device().faults().checksumOff = true;
  const std::size_t mark = trace.lines().size();
  form->bbRead->click();
  const Wire attempt = {"WRITE 3: 0D FF 0C", "READ 3/3", "READ 70/70", "PURGE rx tx"};
  Wire expected;
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), attempt.begin(), attempt.end());
  EXPECT_EQ(wire(mark), expected);
}

// Answers every read-all request with the hand-written reply.
class HandWrittenReadAll : public sim::LineDevice {
 public:
  void onPins(std::uint8_t, Clock::TimePoint, sim::LineOutput&) override {}
  void onByte(std::uint8_t byte, Clock::TimePoint at, sim::LineOutput& out) override {
    frame_.push_back(byte);
    if (frame_.size() < 3) return;
    if (frame_ == std::vector<std::uint8_t>{0x0D, 0xFF, 0x0C}) out.send(kHandWrittenReadAll, at);
    frame_.clear();
  }

 private:
  std::vector<std::uint8_t> frame_;
};

TEST_F(SequencesTest, AHandWrittenReplyShowsEveryFieldInItsOwnLabel) {
  storePreference("Admin", 1);
  start();
  HandWrittenReadAll unit;
  world->adapter(0).plug(&unit);
  form->bbReadClick();
  ASSERT_EQ(log().last(), "Gerät wurde ausgelesen!");

  for (const HandWrittenLabel& l : kHandWrittenLabels) {
    const auto* label = form->findChild<QLabel*>(l.label);
    ASSERT_NE(label, nullptr) << l.label;
    EXPECT_EQ(label->text().toStdString(), l.text) << l.label;
  }
  EXPECT_EQ(form->edID->text(), "300");
  EXPECT_EQ(form->Chart1->barValue(), 1081u);
  EXPECT_EQ(form->Chart1->barColor(), QColor(255, 0, 255)) << "output on";
  EXPECT_EQ(form->Chart1->levelValue("Series2"), 1302u);
  EXPECT_EQ(form->Chart1->levelValue("Series3"), 1191u);
  EXPECT_EQ(form->Chart2->barValue(0), 625u);
  EXPECT_EQ(form->Chart2->barValue(1), 642u);
  EXPECT_EQ(form->Chart2->barValue(2), 659u);
  // The block went into the editors.
  EXPECT_EQ(form->udOffsetMin->position(), 70);
  EXPECT_EQ(form->udOffsetMax->position(), 35);
  EXPECT_EQ(form->edPot0->text(), "144");
  EXPECT_EQ(form->udTempKomp->position(), 96);
  EXPECT_EQ(form->session().block[0], 0x11);
  world->adapter(0).plug(nullptr);
}

}  // namespace
}  // namespace navk::test
