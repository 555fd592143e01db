#include "ui/frame_watch.h"

#include <xcb/xproto.h>

#include <QCoreApplication>
#include <QTimer>

namespace navk::ui {

namespace {

// The window an X event is about, for the events that can change a frame.
xcb_window_t windowOfFrameEvent(const xcb_generic_event_t* event) {
  switch (event->response_type & ~0x80) {
    case XCB_REPARENT_NOTIFY: return reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window;
    case XCB_MAP_NOTIFY: return reinterpret_cast<const xcb_map_notify_event_t*>(event)->window;
    case XCB_CONFIGURE_NOTIFY: return reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window;
    case XCB_PROPERTY_NOTIFY: return reinterpret_cast<const xcb_property_notify_event_t*>(event)->window;
    default: return XCB_WINDOW_NONE;
  }
}

}  // namespace

FrameWatch::FrameWatch(QWidget* window, std::function<void()> frameMayHaveChanged)
    : window_(window), changed_(std::move(frameMayHaveChanged)) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

FrameWatch::~FrameWatch() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool FrameWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || !window_ || !window_->internalWinId()) return false;
  const xcb_window_t about = windowOfFrameEvent(static_cast<const xcb_generic_event_t*>(message));
  if (about == XCB_WINDOW_NONE || about != static_cast<xcb_window_t>(window_->internalWinId())) return false;
  // Qt marks the frame as to be read again while it handles this event, after
  // the filter: look once the event loop comes round.
  QTimer::singleShot(0, window_, changed_);
  return false;
}

}  // namespace navk::ui
