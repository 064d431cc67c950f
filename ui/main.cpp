#include <QApplication>
#include <memory>

#include "engine/program_state.h"
#include "ui/tf_main.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Tarnwick");
    QApplication::setOrganizationName("Marrowfen");
    QApplication::setApplicationDisplayName(QString::fromUtf8(tarnwick::ui::kApplicationTitle));
    QApplication::setDesktopFileName("tarnwick");
    auto state = std::make_unique<tarnwick::ProgramState>();
    tarnwick::ui::TfMain window(*state);
    window.show();
    return QApplication::exec();
}
