#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "form_fixture.h"
#include "support/temp_dir.h"

namespace navk::test {
namespace {

class IdentityTest : public FormFixture {
 protected:
  void SetUp() override {
    writeBytes(catalogue, R"({"DATE":"2024-03-18","IDS":[{"ID":42,"TYP":"NK-3","LEGENDE":"Demo"},
                                                         {"ID":300,"TYP":"NK-1","TK":96,"LEGENDE":"Band"}]})");
    storePreference("Admin", 1);
    storePreference("edPfadID", QString::fromStdString(catalogue));
  }
  TempDir tmp;
  std::string catalogue = tmp.file("ids.json");
};

TEST_F(IdentityTest, ConnectInExtendedModeDescribesTheDevice) {
  start();
  connectDevice();
  EXPECT_EQ(form->lblTypID->text(), "NK-3, Demo, 2024-03-18");
  EXPECT_FALSE(logHas("Die ID wurde NICHT gefunden!!!"));
}

TEST_F(IdentityTest, ConnectWithAnUnknownIdSaysSo) {
  start("hwid=7");
  form->bbConnect->click();
  EXPECT_EQ(form->lblTypID->text(), "Die ID wurde NICHT gefunden!!!");
  EXPECT_TRUE(logHas("Die ID wurde NICHT gefunden!!!"));
  EXPECT_TRUE(logHas("Mit Gerät verbunden. ID: 7")) << "the connection goes on";
}

TEST_F(IdentityTest, ProgrammedIdShowsAfterAReconnect) {
  start();
  connectDevice();
  auto* f = form.get();
  f->edID->setText("300");
  dialogs.answers.push_back(true);
  f->bbSendID->click();
  EXPECT_EQ(log(), (QStringList{"Die ID wurde richtig übertragen.", "Temperatur TK wurde richtig übertragen."}));
  EXPECT_EQ(f->lblHWID->text(), "300");
  EXPECT_EQ(f->lblTypID->text(), "NK-1, Band, TK=96, 2024-03-18");
  EXPECT_EQ(f->udTempKomp->position(), 96);
  EXPECT_EQ(f->edTempKomp->text(), QString("96 = 0") + QLocale().decimalPoint() + "75");
  EXPECT_TRUE(f->bbSendID->isEnabled());

  f->bbConnect->click();
  EXPECT_TRUE(logHas("Mit Gerät verbunden. ID: 300"));
  EXPECT_EQ(f->edID->text(), "300");
}

TEST_F(IdentityTest, DoubleClickOnThePathChoosesTheCatalogue) {
  start();
  dialogs.files.push_back(std::string("/srv/ids.json"));
  QTest::mouseDClick(form->edPfadID, Qt::LeftButton);
  ASSERT_EQ(dialogs.fileRequests.size(), 1u);
  EXPECT_EQ(dialogs.fileRequests[0].filter, " (*.json)|*.json");
  EXPECT_EQ(form->edPfadID->text(), "/srv/ids.json");
  QTest::mouseDClick(form->edPfadID, Qt::LeftButton);  // cancelled
  EXPECT_EQ(form->edPfadID->text(), "/srv/ids.json");
}

}  // namespace
}  // namespace navk::test
