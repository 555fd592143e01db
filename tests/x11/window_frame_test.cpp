// The window's size and place on a real X server, with and without a window
// manager (run by with-x-server.sh): the frame is whatever the window manager
// draws, known only after the window has been framed.
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "ui/form_fixture.h"

namespace navk::test {
namespace {

class WindowFrameTest : public FormFixture {
 protected:
  // The window system's own reading of the frame (the widget's copy is
  // refreshed only when the window moves or is resized).
  QRect frameGeometry() const { return form->windowHandle()->frameGeometry(); }
  int outer() const { return frameGeometry().width(); }
  int visibleWidth() const { return form->findChild<QWidget*>("surface")->width(); }

  // Waits until the window has the outer width wanted (the window system
  // answers a resize asynchronously).
  bool settlesAt(int outerWidth) {
    return QTest::qWaitFor([&] { return outer() == outerWidth && form->height() == ui::TForm1::kClientHeight; }, 5000);
  }

  void switchesModesAndKeepsItsWidth() {
    ASSERT_TRUE(settlesAt(ui::TForm1::kNormalWidth)) << "outer width " << outer();
    const int normalClient = form->width();
    EXPECT_LE(visibleWidth(), ui::TForm1::kRightColumnX) << "nothing of the right-hand column shows";
    for (int round = 0; round < 2; ++round) {
      type("velko yes\n");
      ASSERT_TRUE(settlesAt(ui::TForm1::kExtendedWidth)) << "outer width " << outer();
      EXPECT_EQ(visibleWidth(), form->width());
      type("velko no\n");
      ASSERT_TRUE(settlesAt(ui::TForm1::kNormalWidth)) << "outer width " << outer();
      EXPECT_EQ(form->width(), normalClient);
      EXPECT_LE(visibleWidth(), ui::TForm1::kRightColumnX);
    }
  }

  QPoint offCentre() const {
    return frameGeometry().center() - form->screen()->availableGeometry().center();
  }
};

TEST_F(WindowFrameTest, WithoutWindowManagerTheWindowIsItsClientAreaCentredOnTheScreen) {
  start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  EXPECT_EQ(form->width(), ui::TForm1::kNormalWidth);
  EXPECT_LE(std::abs(offCentre().x()), 1);
  EXPECT_LE(std::abs(offCentre().y()), 1);
  switchesModesAndKeepsItsWidth();
}

TEST_F(WindowFrameTest, UnderWindowManagerTheFrameCountsInTheOuterWidth) {
  start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return frameGeometry().width() > form->width(); }, 5000))
      << "the window manager framed the window";
  switchesModesAndKeepsItsWidth();
  // Placed by the program, framed by the window manager around that place
  // (the position read back passes through the frame's corner for a moment).
  const auto centred = [&] {
    return std::abs(offCentre().x()) <= frameGeometry().width() - form->width() &&
           std::abs(offCentre().y()) <= frameGeometry().height() - form->height();
  };
  EXPECT_TRUE(QTest::qWaitFor(centred, 5000)) << "off the centre by " << offCentre().x() << ", " << offCentre().y();
}

TEST_F(WindowFrameTest, UnderWindowManagerExtendedModeAtStartKeepsItsWidthToo) {
  storePreference("Admin", 1);
  start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  ASSERT_TRUE(settlesAt(ui::TForm1::kExtendedWidth)) << "outer width " << outer();
  type("velko no\n");
  ASSERT_TRUE(settlesAt(ui::TForm1::kNormalWidth)) << "outer width " << outer();
}

}  // namespace
}  // namespace navk::test
