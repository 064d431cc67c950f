// tarnwick-screenshot SOURCE OUT.png [--size WIDTH HEIGHT] [--page N] [--rebuilding]
//                     [--closing] [--output DIR]
// Shows the window, runs "Read EVO" on SOURCE as a click would, and saves a
// picture of the window showing the given page (default 0, "Status"); page 4
// runs "Read XPL" first. With --rebuilding the picture is taken while
// "Rebuild" runs, at its first progress; with --closing the window is closed
// there too and the picture taken at the next progress; the rebuilt file goes
// to DIR (default: a temporary folder, removed). The picture holds the
// window's frame where a window manager draws one. WIDTH and HEIGHT are the
// outer size.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <memory>

#include "commands/program_state.h"
#include "ui/application.h"
#include "ui/tf_main.h"

namespace {

int usage() {
    std::fputs(
        "usage: tarnwick-screenshot SOURCE OUT.png [--size WIDTH HEIGHT] [--page N] "
        "[--rebuilding] [--closing] [--output DIR]\n",
        stderr);
    return 2;
}

// Lets the window system show the window and a window manager frame it
// (without one, the window stays frameless).
void settle(const QWidget& window) {
    QElapsedTimer timer;
    timer.start();
    qint64 framed = -1;
    while (timer.elapsed() < 3000 && (framed < 0 || timer.elapsed() < framed + 500)) {
        QApplication::processEvents();
        QThread::msleep(20);
        if (framed < 0 && !window.windowHandle()->frameMargins().isNull()) {
            framed = timer.elapsed();
        }
    }
}

// The window as it stands on the screen, frame included; where the screen
// cannot be read, the window's own picture.
bool save(tarnwick::ui::TfMain& window, const QString& file) {
    QApplication::processEvents();
    const QRect outer = window.windowHandle()->frameGeometry();
    QPixmap shot =
        window.screen()->grabWindow(0, outer.x(), outer.y(), outer.width(), outer.height());
    if (shot.isNull()) {
        shot = window.grab();
    }
    return shot.save(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return usage();
    }
    QApplication application(argc, argv);
    tarnwick::ui::setUpApplication();
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    QSize size;
    int page = 0;
    bool rebuilding = false;
    bool closing = false;
    QString outputFolder;
    for (int i = 3; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == "--size" && i + 2 < argc) {
            size = QSize(QString(argv[i + 1]).toInt(), QString(argv[i + 2]).toInt());
            i += 2;
        } else if (arg == "--page" && i + 1 < argc) {
            page = QString(argv[++i]).toInt();
        } else if (arg == "--rebuilding") {
            rebuilding = true;
        } else if (arg == "--closing") {
            rebuilding = closing = true;
        } else if (arg == "--output" && i + 1 < argc) {
            outputFolder = QString::fromLocal8Bit(argv[++i]);
        } else {
            return usage();
        }
    }

    auto state = std::make_unique<tarnwick::ProgramState>();
    tarnwick::ui::TfMain window(*state);
    // Never the user's settings.
    const QString settingsFile = QDir::temp().filePath("tarnwick-screenshot.ini");
    QFile::remove(settingsFile);
    window.openSettings = [settingsFile] {
        return std::make_unique<QSettings>(settingsFile, QSettings::IniFormat);
    };
    window.show();
    settle(window);
    window.FormActivate();
    if (size.isValid()) {
        const QRect outer = window.windowHandle()->frameGeometry();
        window.resize(size - (outer.size() - window.size()));
        settle(window);
    }
    window.dropFiles({source});
    if (page == 4) {
        // The playlist names the feature's first file, not the continued one.
        window.cbContinue->setChecked(false);
    }
    window.bCheckClick();
    if (page == 4) {
        window.bReadXPLClick();
    }
    window.showPage(page);
    settle(window);

    bool saved = false;
    QTemporaryDir outputs;
    if (rebuilding) {
        window.eWorkdir->setText(outputFolder.isEmpty() ? outputs.path() : outputFolder);
        // The pass lets the window handle its events at every 4 MiB.
        QTimer::singleShot(0, &window, [&] {
            if (!closing) {
                saved = save(window, out);
                state->CancelRequested = true;
                return;
            }
            window.close();
            QTimer::singleShot(0, &window, [&] {
                saved = save(window, out);
                state->CancelRequested = true;
            });
        });
        window.bRebuildClick();
    } else {
        saved = save(window, out);
    }
    QFile::remove(settingsFile);
    return saved ? 0 : 1;
}
