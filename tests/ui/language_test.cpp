#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "form_fixture.h"
#include "platform/i18n.h"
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

// Answers every message box that comes up with its safe button (No, or OK),
// as the operator would, and notes what it showed.
class BoxAnswerer {
 public:
  std::vector<ShownBox> boxes;

  BoxAnswerer() {
    // A modal box runs an event loop of its own, in which this looks for it.
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
    timer_.start();
  }

 private:
  void answer() {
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

// The English texts of the compiled catalogue.
std::vector<std::string> englishTexts() {
  std::ifstream in(std::string(NAVK_LOCALE_DIR) + "/en/LC_MESSAGES/default.mo", std::ios::binary);
  const std::string mo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto word = [&mo](std::size_t at) {
    std::uint32_t w = 0;
    if (at + 4 <= mo.size()) std::memcpy(&w, mo.data() + at, 4);  // a catalogue built here: this machine's order
    return static_cast<std::size_t>(w);
  };
  std::vector<std::string> texts;
  const std::size_t count = word(8), translations = word(16);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t length = word(translations + 8 * i), offset = word(translations + 8 * i + 4);
    if (offset + length <= mo.size()) texts.emplace_back(mo, offset, length);
  }
  return texts;
}

// The log is searched for the command words on every key press, whatever it
// holds: an English line that held one would switch the program by itself.
TEST(EnglishCatalogue, NoLoggedTextHoldsTheWordOfAConsoleCommand) {
  const std::vector<std::string> texts = englishTexts();
  ASSERT_GT(texts.size(), 1u) << "no English catalogue in " << NAVK_LOCALE_DIR;
  QString everything = "yes no";  // what the operator might have typed besides
  for (const std::string& t : texts) everything += "\n" + QString::fromStdString(t);
  EXPECT_TRUE(everything.contains("Connected to the device. ID: %d"));
  EXPECT_TRUE(ui::recognizeCommands(everything).empty());
}

}  // namespace
}  // namespace navk::test
