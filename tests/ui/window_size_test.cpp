#include <QCoreApplication>
#include <QGroupBox>

#include "form_fixture.h"

namespace navk::test {
namespace {

// The outer width (frame included) is 948 in normal mode and 1100 in extended
// mode, whatever frame the window system draws, and it is known only after
// the window has been framed. In normal mode the right-hand column stays out
// of sight however narrow the frame.
class WindowSizeTest : public FormFixture {
 protected:
  int reportedFrame = 0;  // none until the window system has framed the window

  void startFramed(int frame, const std::string& options = "") {
    frameWidth = [this](const QWidget&) { return reportedFrame; };
    start(options);
    reportedFrame = frame;
    // The window system frames the window and activates it.
    QEvent activation(QEvent::ActivationChange);
    QCoreApplication::sendEvent(form.get(), &activation);
  }

  int outer() const { return form->width() + reportedFrame; }
  int visibleWidth() const { return form->findChild<QWidget*>("surface")->width(); }
};

TEST_F(WindowSizeTest, OuterWidthHoldsForEveryFrameAndEveryModeSwitch) {
  for (int frame : {0, 2, 12, 16}) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    startFramed(frame);
    EXPECT_EQ(outer(), ui::TForm1::kNormalWidth);
    EXPECT_EQ(form->height(), ui::TForm1::kClientHeight);
    EXPECT_LE(visibleWidth(), ui::TForm1::kRightColumnX) << "nothing of the right-hand column shows";
    EXPECT_EQ(visibleWidth(), std::min(form->width(), ui::TForm1::kRightColumnX));
    const int normalClient = form->width();

    for (int round = 0; round < 2; ++round) {
      type("velko yes\n");
      EXPECT_EQ(outer(), ui::TForm1::kExtendedWidth);
      EXPECT_EQ(visibleWidth(), form->width());
      EXPECT_LE(form->gbOutTyp->geometry().right(), visibleWidth()) << "the right-hand column shows whole";
      type("velko no\n");
      EXPECT_EQ(form->width(), normalClient);
      EXPECT_LE(visibleWidth(), ui::TForm1::kRightColumnX);
    }
    form.reset();
    form2.reset();
  }
}

TEST_F(WindowSizeTest, ExtendedModeAtStartKeepsItsWidthToo) {
  storePreference("Admin", 1);
  startFramed(2);
  EXPECT_EQ(outer(), ui::TForm1::kExtendedWidth);
  type("velko no\n");
  EXPECT_EQ(outer(), ui::TForm1::kNormalWidth);
  type("velko yes\n");
  EXPECT_EQ(outer(), ui::TForm1::kExtendedWidth);
}

}  // namespace
}  // namespace navk::test
