#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace navk::ui {

// Tells a window when the window system may have changed its frame. On X11,
// Qt reads a window's frame lazily and sends no event when the window manager
// frames the window or changes its frame extents; this filter sees the X
// events that mean it (the window reparented, mapped or configured, or one of
// its properties such as _NET_FRAME_EXTENTS changed) and calls back once Qt
// has taken the event in. Elsewhere it never fires.
class FrameWatch : public QAbstractNativeEventFilter {
 public:
  FrameWatch(QWidget* window, std::function<void()> frameMayHaveChanged);
  ~FrameWatch() override;
  FrameWatch(const FrameWatch&) = delete;
  FrameWatch& operator=(const FrameWatch&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  QPointer<QWidget> window_;
  std::function<void()> changed_;
};

}  // namespace navk::ui
