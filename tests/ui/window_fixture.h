#pragma once

#include <QSettings>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "commands/program_state.h"
#include "sample/command.h"
#include "ui/tf_main.h"

namespace tarnwick::ui::test {

// A window over a fresh program state, with settings in a temporary file and
// the dialogs answered by the test.
class WindowFixture {
  public:
    WindowFixture();
    ~WindowFixture();

    std::unique_ptr<QSettings> settings() const;
    std::vector<std::string> logLines() const;

    // Shows the window and lets the window system's answer arrive, as a
    // person would see it; `activate` gives it the focus too.
    void showWindow(bool activate = true);
    // Drags files over a widget and drops them there the way the window
    // system does: the events go to the window, which finds the widget under
    // the point. The drop is proposed as a move (Shift held, as a file manager
    // offers it). Returns the action the window took, IgnoreAction if none.
    Qt::DropAction dropOn(QWidget* target, const QStringList& paths);
    // Presses a key where the keyboard focus is.
    void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The texts of every edit and memo of the window, to see that nothing was typed.
    QStringList editTexts() const;

    tarnwick::sample::TempDir dir{"tarnwick_ui"};
    QString settingsFile;
    std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>();
    std::unique_ptr<TfMain> window;
    std::vector<QString> errors;
    bool stopAnswer = false;
    int stopQuestions = 0;
    // Every file or folder dialog is answered with this text (empty: cancel)
    // and its request kept.
    QString dialogAnswer;
    std::vector<FileDialogRequest> dialogRequests;
};

}  // namespace tarnwick::ui::test
