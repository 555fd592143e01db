#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "form_fixture.h"
#include "settings/preferences.h"
#include "support/temp_dir.h"

namespace navk::test {
namespace {

using StartupTest = FormFixture;

TEST_F(StartupTest, FirstStartWithoutPreferencesAndWithoutAdapter) {
  start("adapters=0");
  auto* f = form.get();
  EXPECT_EQ(f->outerWidth(), ui::TForm1::kNormalWidth);
  EXPECT_EQ(f->height(), ui::TForm1::kClientHeight);
  EXPECT_TRUE(f->session().flags.warningsEnabled);
  EXPECT_FALSE(f->session().flags.extendedMode);
  EXPECT_EQ(link->comPort(), 1u);
  EXPECT_EQ(f->edPfadID->text(), "ID.txt");
  EXPECT_EQ(f->windowTitle(), "Navk-Manager V1.40");
  EXPECT_TRUE(QFileInfo::exists(prefsFile())) << "the preferences key is created at first start";
  EXPECT_FALSE(f->gbSetup->isVisibleTo(f));
  EXPECT_FALSE(f->gbID->isVisibleTo(f));
  // No adapter: the search says so and the device buttons stay out of reach.
  EXPECT_TRUE(logHas("0 Ports gefunden:"));
  EXPECT_EQ(log().last(), QString(35, '-'));
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
           f->bbConnect, f->bbDisconnect, f->bbUpdate, f->bbRead, f->sbAbfrage, f->bbSend, f->bbReadVersion, f->bbSendID}) {
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  }
  EXPECT_TRUE(f->bbLoad->isEnabled());
  EXPECT_TRUE(f->bbSave->isEnabled());
  EXPECT_TRUE(f->bbSearchCom->isEnabled());
}

TEST_F(StartupTest, StoredPreferencesAreAppliedBeforeTheWindowShows) {
  storePreference("Admin", 5);  // any non-zero value counts as on
  storePreference("Warning", 0);
  storePreference("ComPort", 77);
  storePreference("Setup10", 300);  // low 8 bits: 44
  storePreference("Setup3", 9);
  storePreference("edPfadID", "/data/ids.json");
  start("adapters=0");
  auto* f = form.get();
  EXPECT_EQ(f->outerWidth(), ui::TForm1::kExtendedWidth);
  for (QWidget* w : std::initializer_list<QWidget*>{f->gbSetup, f->gbLevel, f->gbLevelDyn, f->gbID, f->bInfo,
                                                   f->bNeuEinmessen, f->lblTypID}) {
    EXPECT_TRUE(w->isVisibleTo(f)) << w->objectName().toStdString();
  }
  EXPECT_FALSE(f->session().flags.warningsEnabled);
  EXPECT_EQ(link->comPort(), 77u);  // no adapter found, so the stored port stays
  EXPECT_EQ(f->session().block[10], 44);
  EXPECT_EQ(f->session().block[3], 9);
  EXPECT_EQ(f->edMinTime->text(), "220ms");
  EXPECT_EQ(f->edPfadID->text(), "/data/ids.json");
}

// Ending the program here would lock the operator out until the file is
// mended by hand: one message, the defaults, and the file is kept aside at
// the first write.
class UnreadablePreferencesTest : public FormFixture {
 protected:
  void expectStartWithDefaultsAfter(const std::string& content, const std::string& message) {
    writeBytes(prefsFile().toStdString(), content);
    start("adapters=0");
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{message});
    EXPECT_FALSE(form->session().flags.extendedMode);
    EXPECT_EQ(link->comPort(), 1u);
    EXPECT_EQ(form->edPfadID->text(), "ID.txt");

    EXPECT_TRUE(form->FormClose());
    EXPECT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(readBytes(prefsFile().toStdString() + ".unreadable"), content);
    EXPECT_EQ(QSettings(prefsFile(), QSettings::IniFormat).value("ComPort").toInt(), 1);
  }
};

TEST_F(UnreadablePreferencesTest, AValueOfTheWrongType) {
  expectStartWithDefaultsAfter("[General]\nAdmin=1\nComPort=not a number\n", "Ungültiger Datentyp für 'ComPort'");
}

TEST_F(UnreadablePreferencesTest, AMalformedFile) {
  expectStartWithDefaultsAfter("[General]\nAdmin=1\nno value on this line\n", "Konnte Daten für 'ComPort' nicht holen");
}

TEST_F(StartupTest, PortSearchListsEveryAdapterAndChoosesTheFirst) {
  start("port=4000000000/17");
  auto* f = form.get();
  const QStringList expected = {"------ Suche Ports ------", "2 Ports gefunden:", "1. port-ID: 4000000000",
                                "2. port-ID: 17", QString(35, '-')};
  const QStringList lines = log();
  ASSERT_GE(lines.size(), expected.size());
  EXPECT_EQ(lines.mid(lines.size() - expected.size()), expected);
  ASSERT_EQ(f->cbCom->count(), 2);
  EXPECT_EQ(f->cbCom->currentIndex(), 0);
  EXPECT_EQ(link->comPort(), 4000000000u);
  EXPECT_TRUE(f->bbConnect->isEnabled());
  EXPECT_TRUE(f->bbUpdate->isEnabled());

  // Picking the second entry gives up the open adapter and logs nothing.
  f->bbConnect->click();
  ASSERT_TRUE(link->isOpen());
  const int linesBefore = static_cast<int>(log().size());
  f->cbCom->setCurrentIndex(1);
  f->cbComChange();
  EXPECT_FALSE(link->isOpen());
  EXPECT_EQ(link->comPort(), 17u);
  EXPECT_EQ(static_cast<int>(log().size()), linesBefore);
}

TEST_F(StartupTest, ASearchThatFindsTheAdapterAgainEnablesConnectAndDisconnect) {
  start("adapters=0");
  ASSERT_FALSE(form->bbDisconnect->isEnabled());
  auto& adapter = world->simDriver().addAdapter(sim::SimAdapterConfig{ChipType::Ft232R, 17});
  sim::NavkDevice unit(sim::DeviceConfig{});
  adapter.plug(&unit);
  form->bbSearchCom->click();
  EXPECT_TRUE(logHas("1. port-ID: 17"));
  EXPECT_TRUE(form->bbConnect->isEnabled());
  EXPECT_TRUE(form->bbDisconnect->isEnabled());

  form->bbConnect->click();
  ASSERT_TRUE(logHas("Mit Gerät verbunden. ID: 42"));
  form->bbDisconnect->click();
  EXPECT_EQ(log().last(), "Verbindung getrennt, Gerät im Betriebsmodus !");
  EXPECT_EQ(unit.mode(), sim::NavkDevice::Mode::Operating);
  adapter.plug(nullptr);  // the unit goes before the world
}

TEST_F(StartupTest, SearchWhileConnectedKeepsTheButtonsAndReopensOnDemand) {
  start();
  connectDevice();
  form->bbSearchCom->click();
  EXPECT_FALSE(link->isOpen());
  EXPECT_TRUE(form->bbRead->isEnabled());
  form->bbRead->click();
  EXPECT_TRUE(link->isOpen());
  EXPECT_TRUE(logHas("Gerät wurde ausgelesen!"));
}

TEST_F(StartupTest, CloseStoresThePreferencesAndGivesTheAdapterBack) {
  start("port=4000000000/17");
  connectDevice();
  form->cbCom->setCurrentIndex(-1);
  EXPECT_TRUE(form->FormClose());
  EXPECT_FALSE(link->isOpen());
  QSettings s(prefsFile(), QSettings::IniFormat);
  EXPECT_EQ(s.value("ComPort").toLongLong() & 0xFFFFFFFF, 4000000000LL);
  EXPECT_EQ(s.value("ComPortIndex").toInt(), -1);
  EXPECT_EQ(s.value("edPfadID").toString(), "ID.txt");
  for (int n = 0; n < 28; ++n) EXPECT_TRUE(s.contains(QString("Setup%1").arg(n)));
  EXPECT_EQ(s.value("Setup8").toInt(), form->session().block[8]);
  EXPECT_FALSE(s.contains("Warning"));
  EXPECT_FALSE(s.contains("Admin"));
}

TEST_F(StartupTest, CloseIsRefusedWhileAPotentiometerFieldHoldsNoNumber) {
  start();
  connectDevice();
  form->edPot1->setText("");
  EXPECT_FALSE(form->FormClose());
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0], "'' ist kein gültiger Integerwert");
  EXPECT_TRUE(link->isOpen());
  EXPECT_FALSE(QSettings(prefsFile(), QSettings::IniFormat).contains("ComPort"));
  form->edPot1->setText("12");
  EXPECT_TRUE(form->FormClose());
}

}  // namespace
}  // namespace navk::test
