/*
 * Starts the program: the Qt application first, then the program's identity, then the window over
 * the program state, then the event loop.
 */
#include <QApplication>
#include <memory>

#include "commands/program_state.h"
#include "ui/application.h"
#include "ui/tf_main.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    tarnwick::ui::setUpApplication();
    // Declared before the window, so it is destroyed after the window that works on it.
    auto state = std::make_unique<tarnwick::ProgramState>();
    tarnwick::ui::TfMain window(*state);
    window.show();
    return QApplication::exec();
}
