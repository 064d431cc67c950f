#pragma once

#include <QObject>

class QWidget;

namespace tarnwick::ui {

// Lets Return (and Enter) press a focused push or tool button, as Space does:
// a keyboard user reaches a command with Tab and starts it with Return.
class ReturnPressesButtons : public QObject {
  public:
    using QObject::QObject;

    // Watches every push and tool button inside the widget.
    void watch(QWidget* root);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tarnwick::ui
