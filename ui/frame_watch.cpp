/*
 * Hooks the application's native event stream for as long as the watch lives. An X11 property
 * notification for the watched window queues the callback on that window's event loop. Every
 * native event is still passed on to Qt.
 */
#include "ui/frame_watch.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define TARNWICK_HAS_XCB 1
#endif

namespace tarnwick::ui {

FrameWatch::FrameWatch(QWidget& window, std::function<void()> changed)
    : window_(window), changed_(std::move(changed)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

FrameWatch::~FrameWatch() {
    // The watch may outlive the application object, and then there is no filter list left to
    // leave.
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

bool FrameWatch::nativeEventFilter(const QByteArray& eventType, void* message,
                                   qintptr* /*result*/) {
#ifdef TARNWICK_HAS_XCB
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) {
        return false;
    }
    const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
    // A zero id means the widget has no native window yet, so no event is matched to it then.
    if (window_.internalWinId() != 0 && property->window == window_.internalWinId()) {
        // A zero-delay timer runs the callback once Qt has handled this event; with the window as
        // context, the call is dropped if the window is gone first.
        QTimer::singleShot(0, &window_, changed_);
    }
#else
    (void)eventType;
    (void)message;
#endif
    // Returning false leaves every event to Qt, matched or not.
    return false;
}

}  // namespace tarnwick::ui
