#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <cstdint>

#include "device/read_all_reply.h"
#include "form_fixture.h"
#include "platform/i18n.h"
#include "support/catalogue_texts.h"
#include "support/read_all_fixture.h"
#include "ui/console_commands.h"
#include "ui/qt_dialogs.h"
#include "ui/window_language.h"

namespace navk::test {
namespace {

// What a message box showed.
struct ShownBox {
  std::string text;
  std::string yes, no, ok;  // the buttons' texts; empty when the box has no such button
};

// Answers every message box that comes up with its safe button (No, or OK)
// and cancels every file dialog, as the operator would, and notes what they
// showed.
class BoxAnswerer {
 public:
  std::vector<ShownBox> boxes;
  std::vector<QStringList> fileFilters;  // each file dialog's name filters

  BoxAnswerer() {
    // A modal box runs an event loop of its own, in which this looks for it.
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
    timer_.start();
  }

 private:
  void answer() {
    if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); files && files->isVisible()) {
      fileFilters.push_back(files->nameFilters());
      files->reject();
      return;
    }
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    const auto textOf = [box](QMessageBox::StandardButton b) {
      return box->button(b) ? box->button(b)->text().toStdString() : std::string();
    };
    boxes.push_back({box->text().toStdString(), textOf(QMessageBox::Yes), textOf(QMessageBox::No), textOf(QMessageBox::Ok)});
    (box->button(QMessageBox::No) ? box->button(QMessageBox::No) : box->button(QMessageBox::Ok))->click();
  }

  QTimer timer_;
};

// The window with the programs' own catalogues and real message boxes.
class LanguageTest : public FormFixture {
 protected:
  void SetUp() override {
    bindCatalogue(NAVK_LOCALE_DIR);
    windowDialogs = &qtDialogs;
  }
  void TearDown() override {
    form2.reset();
    form.reset();
    bindCatalogue("/nonexistent");
    ui::selectWindowLanguage("de");
  }
  ui::QtDialogs qtDialogs;
};

TEST_F(LanguageTest, TheWindowSpeaksTheChosenLanguageAndKeepsIt) {
  struct Case {
    const char* name;
    std::string option;  // --language
    QVariant stored;     // the stored preference; none when null
    QString connected;
    std::string question, yes, no;
    std::string kept;  // stored at shutdown
  };
  const std::string german = "ACHTUNG:\nSollen alle Einstellungen übertragen werden ?\n";
  const std::string english = "ATTENTION:\nSend all settings to the device?\n";
  const Case cases[] = {
      {"default", "", {}, "Mit Gerät verbunden. ID: 42", german, "&Ja", "&Nein", "de"},
      {"option", "en", {}, "Connected to the device. ID: 42", english, "&Yes", "&No", "en"},
      {"stored", "", "en", "Connected to the device. ID: 42", english, "&Yes", "&No", "en"},
      {"option over stored", "de", "en", "Mit Gerät verbunden. ID: 42", german, "&Ja", "&Nein", "de"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(prefsFile());
    prefs.reset();
    if (!c.stored.isNull()) storePreference("Language", c.stored);
    language = c.option;
    BoxAnswerer answerer;
    start();
    form->bbConnect->click();
    EXPECT_TRUE(logHas(c.connected)) << log().join("\n").toStdString();
    ASSERT_TRUE(form->bbSend->isEnabled());
    form->bbSend->click();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, c.question);
    EXPECT_EQ(answerer.boxes[0].yes, c.yes);
    EXPECT_EQ(answerer.boxes[0].no, c.no);
    EXPECT_TRUE(form->close());
    EXPECT_EQ(QSettings(prefsFile(), QSettings::IniFormat).value("Language").toString().toStdString(), c.kept);
    form2.reset();
    form.reset();
  }
}

TEST_F(LanguageTest, AStoredLanguageWithoutCatalogueIsNamedAndTheWindowStaysGerman) {
  storePreference("Language", "xx");
  BoxAnswerer answerer;
  start();
  ASSERT_EQ(answerer.boxes.size(), 1u);
  EXPECT_EQ(answerer.boxes[0].text, "unknown language 'xx' (languages: de, en)");
  EXPECT_EQ(form->bbDisconnect->text(), "Trennen");
}

std::vector<CatalogueEntry> englishCatalogue() {
  return readCatalogue(std::string(NAVK_LOCALE_DIR) + "/en/LC_MESSAGES/default.mo");
}

// Answers every read-all request with the reply it holds.
class FixedReadAll : public sim::LineDevice {
 public:
  std::array<std::uint8_t, 70> reply = kHandWrittenReadAll;

  void set(int offset, std::uint8_t value) {
    reply[static_cast<std::size_t>(offset)] = value;
    std::uint8_t sum = 0;
    for (int i = 0; i < read_all_offset::kChecksum; ++i) sum = static_cast<std::uint8_t>(sum + reply[static_cast<std::size_t>(i)]);
    reply[read_all_offset::kChecksum] = sum;
  }
  void onPins(std::uint8_t, Clock::TimePoint, sim::LineOutput&) override {}
  void onByte(std::uint8_t byte, Clock::TimePoint at, sim::LineOutput& out) override {
    frame_.push_back(byte);
    if (frame_.size() < 3) return;
    if (frame_ == std::vector<std::uint8_t>{0x0D, 0xFF, 0x0C}) out.send(reply, at);
    frame_.clear();
  }

 private:
  std::vector<std::uint8_t> frame_;
};

// Every text a window shows: its title, and each control's text, title,
// hint and list items.
QStringList windowTexts(const QWidget& window) {
  QStringList texts{window.windowTitle()};
  for (const QWidget* w : window.findChildren<QWidget*>()) {
    texts << w->toolTip();
    if (const auto* l = qobject_cast<const QLabel*>(w)) texts << l->text();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) texts << b->text();
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) texts << g->title();
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) texts << e->text();
    if (const auto* c = qobject_cast<const QComboBox*>(w)) {
      for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
    }
  }
  return texts;
}

// In English, everything the window shows an operator is English: the
// controls, the information panel for both states of the output and the
// signal, a minimum time of 0, every logged line, the boxes and the file
// dialogs' filters.
TEST_F(LanguageTest, TheEnglishWindowShowsNoGermanText) {
  storePreference("Admin", 1);    // every group shown
  storePreference("Warning", 0);  // the update goes straight to its file dialog
  language = "en";
  BoxAnswerer answerer;
  start();
  QStringList shown;
  form->bbConnect->click();
  ASSERT_TRUE(logHas("Connected to the device. ID: 42")) << log().join("\n").toStdString();
  form->bbSend->click();
  shown << windowTexts(*form);

  FixedReadAll unit;
  world->adapter(0).plug(&unit);
  form->bbReadClick();
  EXPECT_EQ(form->lblInfo9_0->text().toStdString(), "Q:On");
  EXPECT_EQ(form->lblSignal->text().toStdString(), "Signal OK");
  unit.set(read_all_offset::kState, 0x04);                                        // output off
  unit.set(read_all_offset::kTime2, unit.reply[read_all_offset::kTime2] | 0x10);  // no signal
  unit.set(addr::kQTmin, 0);                                                      // no minimum time
  form->bbReadClick();
  EXPECT_EQ(form->lblInfo9_0->text().toStdString(), "Q:Off");
  EXPECT_EQ(form->lblSignal->text().toStdString(), "No signal");
  EXPECT_EQ(form->edMinTime->text().toStdString(), "Off");
  shown << windowTexts(*form);
  world->adapter(0).plug(&device());

  form->bbLoad->click();
  form->bbSave->click();
  form->edPfadIDDblClick();
  form->bbUpdate->click();
  ASSERT_EQ(answerer.fileFilters.size(), 4u);
  EXPECT_EQ(answerer.fileFilters[0].first().toStdString(), "Settings (*.ini)");
  EXPECT_EQ(answerer.fileFilters[1].first().toStdString(), "Settings (*.ini)");
  EXPECT_EQ(answerer.fileFilters[2].first().toStdString(), "ID file (*.json)");
  EXPECT_EQ(answerer.fileFilters[3].first().toStdString(), "Firmware (*.hex)");
  for (const QStringList& filters : answerer.fileFilters) shown << filters;
  type("warning yes \nvelko yes \nparsu \n");
  shown << windowTexts(*form) << windowTexts(*form2) << history;
  for (const ShownBox& box : answerer.boxes) shown << QString::fromStdString(box.text);
  EXPECT_TRUE(history.contains("The update was ABORTED!")) << history.join("\n").toStdString();
  EXPECT_TRUE(history.contains("Byte output switched on until the program ends!"));

  // The merged catalogue also knows a text that lost its marking.
  const GermanTexts german(readPoCatalogue(std::string(NAVK_MERGED_CATALOGUE_DIR) + "/en.po"));
  ASSERT_GT(german.size(), 0u);
  for (const QString& text : shown) EXPECT_EQ(german.findIn(text.toStdString()), "") << text.toStdString();
}

// The log is searched for the command words on every key press, whatever it
// holds: an English line that held one would switch the program by itself.
TEST(EnglishCatalogue, NoLoggedTextHoldsTheWordOfAConsoleCommand) {
  const std::vector<CatalogueEntry> entries = englishCatalogue();
  ASSERT_GT(entries.size(), 1u) << "no English catalogue in " << NAVK_LOCALE_DIR;
  QString everything = "yes no";  // what the operator might have typed besides
  for (const CatalogueEntry& e : entries) everything += "\n" + QString::fromStdString(e.msgstr);
  EXPECT_TRUE(everything.contains("Connected to the device. ID: %d"));
  EXPECT_TRUE(ui::recognizeCommands(everything).empty());
}

}  // namespace
}  // namespace navk::test
