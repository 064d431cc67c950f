// tarnwick-screenshot SOURCE OUT.png [WIDTH HEIGHT [PAGE]]: shows the window,
// runs "Read EVO" on SOURCE as a click would, and saves a picture of the
// window showing the given page (default 0, "Status").

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QSettings>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "engine/program_state.h"
#include "engine/source_selection.h"
#include "ui/tf_main.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5 && argc != 6) {
        std::fputs("usage: tarnwick-screenshot SOURCE OUT.png [WIDTH HEIGHT [PAGE]]\n", stderr);
        return 2;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QString::fromUtf8(tarnwick::ui::kApplicationTitle));
    auto state = std::make_unique<tarnwick::ProgramState>();
    tarnwick::ui::TfMain window(*state);
    // Never the user's settings.
    const QString settingsFile = QDir::temp().filePath("tarnwick-screenshot.ini");
    QFile::remove(settingsFile);
    window.openSettings = [settingsFile] {
        return std::make_unique<QSettings>(settingsFile, QSettings::IniFormat);
    };
    if (argc >= 5) {
        window.resize(QString(argv[3]).toInt(), QString(argv[4]).toInt());
    }
    window.show();
    window.FormActivate();
    window.dropFiles({QString::fromLocal8Bit(argv[1])});
    window.bCheckClick();
    if (argc == 6 && QString(argv[5]).toInt() == 4) {
        window.bReadXPLClick();
    }
    window.showPage(argc == 6 ? QString(argv[5]).toInt() : 0);
    QApplication::processEvents();
    const bool saved = window.grab().save(QString::fromLocal8Bit(argv[2]));
    QFile::remove(settingsFile);
    return saved ? 0 : 1;
}
