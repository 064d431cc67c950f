// The window's tests run without a display: offscreen, unless the caller
// chose a platform; the application is set up as the program sets it up.
// The locale is fixed, so that numbers read the same whatever the caller's
// environment says (the application takes the C library's locale from it).

#include <gtest/gtest.h>

#include <QApplication>

#include "ui/application.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANGUAGE");
    QApplication application(argc, argv);
    tarnwick::ui::setUpApplication();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
