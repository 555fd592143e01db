#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

#include "link/adapter_access.h"
#include "settings/qt_preference_store.h"
#include "sim/sim_options.h"
#include "sim/sim_world.h"
#include "sim/wire_trace.h"
#include "support/scripted_dialogs.h"
#include "ui/form1.h"
#include "ui/form2.h"

namespace navk::test {

// The main window on the simulated world, a virtual clock, a virtual polling
// timer, scripted dialogs and preferences in a file of their own.
class FormFixture : public ::testing::Test {
 protected:
  VirtualClock clock;
  std::unique_ptr<sim::SimWorld> world;
  std::unique_ptr<AdapterAccess> link;
  ScriptedDialogs dialogs;
  QTemporaryDir dir;
  std::unique_ptr<QtPreferenceStore> prefs;
  sim::WireTrace trace;
  std::unique_ptr<ui::TForm1> form;
  std::unique_ptr<ui::TForm2> form2;
  ui::VirtualPollTimer* timer = nullptr;
  // The window system's frame as the window would read it; the real one when empty.
  std::function<int(const QWidget&)> frameWidth;
  // The language chosen on the command line; none when empty.
  std::string language;
  // The dialogs the window shows; the scripted ones when empty.
  Dialogs* windowDialogs = nullptr;
  // Set before start: a driver in front of the simulated one, and what runs
  // the operations (inline when empty).
  std::function<AdapterDriver&(AdapterDriver& simulated)> driverInFront;
  std::function<std::unique_ptr<ui::OperationRunner>()> makeRunner;

  QString prefsFile() const { return dir.filePath("Navk.conf"); }

  // Builds the world and the windows and shows the main window (which runs
  // the port search).
  void start(const std::string& simOptions = "") {
    const sim::SimOptionsResult parsed = sim::parseSimOptions(simOptions);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    std::string error;
    world = sim::SimWorld::create(*parsed.config, clock, error);
    ASSERT_TRUE(world) << error;
    world->setTrace(&trace);
    link = std::make_unique<AdapterAccess>(driverInFront ? driverInFront(world->driver()) : world->driver(), clock);
    if (!prefs) prefs = std::make_unique<QtPreferenceStore>(prefsFile());
    auto pollTimer = std::make_unique<ui::VirtualPollTimer>(clock);
    timer = pollTimer.get();
    form = std::make_unique<ui::TForm1>(ui::FormServices{*link, windowDialogs ? *windowDialogs : dialogs, *prefs,
                                                         std::move(pollTimer), frameWidth, language,
                                                         makeRunner ? makeRunner() : nullptr});
    form2 = std::make_unique<ui::TForm2>(form->session());
    form->setEepromWindow(form2.get());
    QObject::connect(form->Memo1, &ui::ConsoleMemo::lineAppended, [this](const QString& l) { history << l; });
    form->show();
  }

  // Every line logged since start, whatever was cleared later.
  QStringList history;

  // Stores preferences before start (as a previous run would have left them).
  void storePreference(const char* name, const QVariant& value) {
    QSettings s(prefsFile(), QSettings::IniFormat);
    s.setValue(name, value);
  }

  sim::NavkDevice& device(std::size_t i = 0) { return *world->device(i); }

  QStringList log() const { return form->Memo1->lines(); }
  bool logHas(const QString& line) const { return log().contains(line); }

  void connectDevice() {
    form->bbConnect->click();
    ASSERT_TRUE(logHas("Mit Gerät verbunden. ID: 42")) << log().join("\n").toStdString();
  }

  // Writes one byte of the device's memory over the line, as the EEPROM
  // window does.
  void writeDeviceByte(std::uint8_t address, std::uint8_t value);

  // Types text into the console log key by key, as the operator would.
  void type(const QString& text);

  // Lines of the wire trace with the given event word ("WRITE", "WAIT"...).
  std::vector<std::string> traceEvents(const std::string& word) const;

  // What the program did on the wire from trace line `from` on, in order:
  // "PINS CBUS3..0=0111", "WAIT 500", "PURGE rx tx", "WRITE 3: F0 FF EF",
  // "READ 5/5" (the bytes read are left out). The device's side (ECHO,
  // DEVICE, NOTE) is not in it.
  std::vector<std::string> wire(std::size_t from = 0) const;
};

}  // namespace navk::test
