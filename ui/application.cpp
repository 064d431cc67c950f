#include "ui/application.h"

#include <QGuiApplication>

namespace tarnwick::ui {

void setUpApplication() {
    QCoreApplication::setApplicationName("Tarnwick");
    QCoreApplication::setOrganizationName("Marrowfen");
    // No display name: on X11 it would be appended to the caption of every
    // window and dialog, and the title bar shows the caption alone.
    QGuiApplication::setDesktopFileName("tarnwick");
}

}  // namespace tarnwick::ui
