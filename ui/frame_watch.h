#pragma once

#include <QAbstractNativeEventFilter>
#include <functional>

class QWidget;

namespace tarnwick::ui {

// Tells when the window system may have changed the frame around a window.
// On X11 the window manager publishes the frame's size as a property of the
// window, at times only after the resize or state change that brought it, and
// nothing else tells the window then; elsewhere the frame arrives with the
// window's own events and this stays silent.
class FrameWatch : public QAbstractNativeEventFilter {
  public:
    // `changed` runs after the event has been handled, so that the frame's
    // size read then is the new one.
    FrameWatch(QWidget& window, std::function<void()> changed);
    ~FrameWatch() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    QWidget& window_;
    std::function<void()> changed_;
};

}  // namespace tarnwick::ui
