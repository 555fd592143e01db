// The window's frame and size: the outer width of the two display modes
// whatever frame the window system draws, and the place on the screen.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "ui/form1.h"

namespace navk::ui {

int TForm1::outerWidth() const { return outerWidth_; }

void TForm1::setOuterWidth(int width) {
  outerWidth_ = width;
  applyWindowSize();
}

// The outer width counts the window system's frame, which is known only once
// the window has been framed (after it is shown, and with no window manager it
// is none at all). So the client width is worked out again whenever the window
// is shown or moved, and the outer width stays as chosen whatever the frame.
void TForm1::applyWindowSize() {
  // While a window manager takes the window over, the frame read back can be
  // nonsense for a moment (the whole screen, or less than nothing): wait for
  // the next reading then.
  const int frame = frameWidth_(*this);
  if (frame < 0 || frame > kMaxFrameWidth) return;
  const int client = outerWidth_ - frame;
  // A frame narrower than the one the window was designed for would uncover
  // the edge of the right-hand column in normal mode: the controls end there.
  const int visible = outerWidth_ < kExtendedWidth ? std::min(client, kRightColumnX) : client;
  surface_->setFixedSize(visible, kClientHeight);
  if (size() != QSize(client, kClientHeight)) setFixedSize(client, kClientHeight);
  // The frame changes when a window manager frames the shown window, and the
  // resize that follows may carry the place the window had inside the frame:
  // centre it again. (A user moving the window changes no frame.) The window
  // manager reports the frame while it may still be placing the window; a
  // move sent at that moment can be applied to the wrong corner (openbox then
  // put the window at the screen's top left), so that move waits a moment.
  if (isVisible() && frame != placedWithFrame_) {
    const bool firstPlacement = placedWithFrame_ < 0;
    placedWithFrame_ = frame;
    if (firstPlacement) {
      centreOnScreen();
    } else {
      QTimer::singleShot(kRecentreAfterFrameChangeMs, this, [this] { centreOnScreen(); });
    }
  }
}

void TForm1::centreOnScreen() {
  const QScreen* s = screen();
  if (!s) return;
  // The window manager may not have framed the window yet; move() places the
  // frame's corner, so the centre is that of the outer width and height.
  const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  const int frameHeight = frame.top() + frame.bottom();
  QRect placed(QPoint(0, 0), QSize(outerWidth_, kClientHeight + (frameHeight >= 0 && frameHeight <= kMaxFrameWidth ? frameHeight : 0)));
  placed.moveCenter(s->availableGeometry().center());
  move(placed.topLeft());
}

bool TForm1::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::ActivationChange:
      applyWindowSize();
      break;
    default:
      break;
  }
  return handled;
}

void TForm1::setExtendedMode(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{gbSetup, gbLevel, gbLevelDyn, gbID, bInfo, bNeuEinmessen, lblTypID}) {
    w->setVisible(on);
  }
  if (!on) bbSendID->setEnabled(false);
  setOuterWidth(on ? kExtendedWidth : kNormalWidth);
}

}  // namespace navk::ui
