#include <QPushButton>

#include "form_fixture.h"
#include "platform/i18n.h"

namespace navk::test {
namespace {

// With a catalogue that maps a few texts to markers, the markers show up
// where those texts would: messages are translated before they are
// formatted, and window texts once when the window is created.
class TranslationTest : public FormFixture {
 protected:
  void SetUp() override { bindCatalogue(NAVK_TEST_LOCALE_DIR); }
  void TearDown() override {
    bindCatalogue("/nonexistent");
    selectLanguage("de");
  }
};

TEST_F(TranslationTest, TextsPassThroughTheCatalogue) {
  start();
  EXPECT_EQ(form->windowTitle(), "MARKER-Manager V1.40");
  EXPECT_EQ(form->bbDisconnect->text(), "MARKER-Trennen");
  EXPECT_EQ(form->bbConnect->text(), "&Verbinden") << "texts the catalogue lacks stay as they are";
  form->bbConnect->click();
  EXPECT_TRUE(logHas("MARKER verbunden 42")) << log().join("\n").toStdString();
}

}  // namespace
}  // namespace navk::test
