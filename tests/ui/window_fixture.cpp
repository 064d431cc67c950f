/*
 * Builds a TfMain over the fixture's ProgramState and swaps its settings, error, stop-question and
 * file-dialog hooks for lambdas that record into the fixture's fields, so a test sets the answers
 * first and reads what was asked afterwards. The helpers drive the window with Qt events sent
 * straight to it (drag and drop, key presses) and read back its log and edit texts.
 */
#include "tests/ui/window_fixture.h"

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>
#include <QWindow>

namespace tarnwick::ui::test {

WindowFixture::WindowFixture() {
    settingsFile = QString::fromStdString(dir.file("settings.ini"));
    // The members are built in declaration order, so dir, settingsFile and state already exist
    // here.
    window = std::make_unique<TfMain>(*state);
    // Each call opens a fresh QSettings on the temporary ini file, owned by the caller.
    window->openSettings = [this] { return settings(); };
    window->showError = [this](const QString& text) { errors.push_back(text); };
    window->confirmStop = [this] {
        ++stopQuestions;
        return stopAnswer;
    };
    window->runFileDialog = [this](const FileDialogRequest& request) {
        dialogRequests.push_back(request);
        return dialogAnswer;
    };
}

WindowFixture::~WindowFixture() {
    // The hooks capture this and write into errors, stopQuestions and dialogRequests, which are
    // declared after window and would otherwise be destroyed before it; resetting here ends the
    // window while they still exist.
    window.reset();
}

std::unique_ptr<QSettings> WindowFixture::settings() const {
    return std::make_unique<QSettings>(settingsFile, QSettings::IniFormat);
}

std::vector<std::string> WindowFixture::logLines() const {
    std::vector<std::string> lines;
    const QString text = window->mMessage->toPlainText();
    // Splitting an empty text would give one empty line, so an empty log yields no lines; a log
    // ending in a line break yields a last empty line.
    if (text.isEmpty()) {
        return lines;
    }
    for (const QString& line : text.split('\n')) {
        lines.push_back(line.toStdString());
    }
    return lines;
}

void WindowFixture::showWindow(bool activate) {
    if (!activate) {
        // The attribute has to be set before show() to take effect.
        window->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    window->show();
    if (activate) {
        window->activateWindow();
    }
    QApplication::processEvents();
}

Qt::DropAction WindowFixture::dropOn(QWidget* target, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls << QUrl::fromLocalFile(path);
    }
    data.setUrls(urls);
    QWindow* handle = window->windowHandle();
    // The events go to the window handle, so the target's centre is mapped into the window's
    // coordinates.
    const QPoint point = target->mapTo(window.get(), target->rect().center());
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(point, actions, &data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(handle, &enter);
    QDragMoveEvent move(point, actions, &data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(handle, &move);
    // A widget that refuses the move gets no drop; a leave event ends the drag instead.
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(handle, &leave);
        return Qt::IgnoreAction;
    }
    QDropEvent drop(QPointF(point), actions, &data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(handle, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

void WindowFixture::pressKey(int key, Qt::KeyboardModifiers modifiers) {
    QWidget* focused = window->focusWidget();
    QWidget* receiver = focused != nullptr ? focused : window.get();
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(receiver, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    // The press may move the focus (Tab does), so the release goes to whatever has the focus now,
    // falling back to the press's receiver.
    QApplication::sendEvent(window->focusWidget() != nullptr ? window->focusWidget() : receiver,
                            &release);
}

QStringList WindowFixture::editTexts() const {
    QStringList texts;
    // All line edits come first, then all plain text edits, each as "objectName=text".
    for (const auto* edit : window->findChildren<QLineEdit*>()) {
        texts << edit->objectName() + "=" + edit->text();
    }
    for (const auto* memo : window->findChildren<QPlainTextEdit*>()) {
        texts << memo->objectName() + "=" + memo->toPlainText();
    }
    return texts;
}

}  // namespace tarnwick::ui::test
