/*
 * One event filter, installed on the window's push and tool buttons, turns an unmodified Return or
 * Enter into a click of the focused button and consumes the key.
 */
#include "ui/return_key.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace tarnwick::ui {

void ReturnPressesButtons::watch(QWidget* root) {
    // Check boxes are QAbstractButtons too, but only push and tool buttons are watched.
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button)) {
            button->installEventFilter(this);
        }
    }
}

bool ReturnPressesButtons::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto& key = static_cast<QKeyEvent&>(*event);
    // The keypad modifier is masked off, so the keypad's Enter counts as unmodified.
    const bool unmodified = (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if ((key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) || !unmodified) {
        return false;
    }
    // A held key must not start the command again behind the first one.
    if (!key.isAutoRepeat()) {
        auto* button = static_cast<QAbstractButton*>(watched);
        if (button->isEnabled()) {
            button->click();
        }
    }
    // The key is consumed even when it repeats or the button is disabled, so it never reaches the
    // button or its parents.
    return true;
}

}  // namespace tarnwick::ui
