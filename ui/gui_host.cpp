#include "ui/gui_host.h"

#include <QCoreApplication>
#include <QLocale>

#include "base/utf8_text.h"
#include "ui/tf_main.h"

namespace tarnwick::ui {

namespace {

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

void GuiHost::slog(std::string_view text, int panel) {
    window_.setStatusText(fromView(text), panel);
}

void GuiHost::processMessages() {
    QCoreApplication::processEvents();
}

void GuiHost::repaint() {
    window_.repaint();
}

char GuiHost::decimalSeparator() const {
    const QString point = QLocale().decimalPoint();
    return point.size() == 1 && point[0].unicode() < 128 ? static_cast<char>(point[0].unicode())
                                                         : '.';
}

void GuiHost::passStarted() {
    window_.syncButtons();
}

void GuiHost::passEnded() {
    window_.syncButtons();
}

void GuiHost::modelChanged() {
    window_.syncFromModel();
}

void GuiHost::showPage(int index) {
    window_.showPage(index);
}

}  // namespace tarnwick::ui
