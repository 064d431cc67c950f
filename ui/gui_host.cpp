#include "ui/gui_host.h"

#include <QCoreApplication>
#include <QLocale>

#include "base/utf8_text.h"
#include "ui/tf_main.h"

namespace tarnwick::ui {

namespace {

// The status bar's panels: what the command does, and how far it is.
constexpr int kActivityPanel = 0;
constexpr int kProgressPanel = 1;
// Every 64 MiB of a pass.
constexpr std::int64_t kRepaintInterval = 67108864;

// Names and labels from the disc may hold any bytes; the log shows them as
// the command line does: text without controls, one line a line.
QString fromView(std::string_view text) {
    const std::string clean = cleanText(text);
    return QString::fromUtf8(clean.data(), static_cast<qsizetype>(clean.size()));
}

}  // namespace

void GuiHost::log(std::string_view line) {
    window_.appendLogLine(fromView(line));
}

void GuiHost::activity(std::string_view text) {
    window_.setStatusText(fromView(text), kActivityPanel);
}

void GuiHost::progress(const Progress& progress) {
    window_.setStatusText(fromView(progressText(progress)), kProgressPanel);
    // The steps of a pass are where the window handles its input; a scan
    // of a playlist is short and shows its progress only.
    if (!progress.remaining) {
        return;
    }
    QCoreApplication::processEvents();
    // A long pass repaints the whole window now and then, for a window
    // system that lets it fall behind while the pass keeps the thread.
    if (progress.position % kRepaintInterval == 0) {
        window_.repaint();
    }
}

void GuiHost::clearProgress() {
    window_.setStatusText(QString(), kProgressPanel);
}

char GuiHost::decimalSeparator() const {
    const QString point = QLocale().decimalPoint();
    return point.size() == 1 && point[0].unicode() < 128 ? static_cast<char>(point[0].unicode())
                                                         : '.';
}

void GuiHost::workStarted() {
    window_.commandWorkStarted();
}

void GuiHost::passStarted() {
    window_.setPassRunning(true);
}

void GuiHost::passEnded() {
    window_.setPassRunning(false);
}

void GuiHost::sessionChanged() {
    window_.syncFromModel();
}

}  // namespace tarnwick::ui
