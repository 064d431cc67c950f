#pragma once

#include <QSettings>
#include <memory>
#include <string>
#include <vector>

#include "engine/program_state.h"
#include "tests/support/command.h"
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

    tarnwick::test::TempDir dir{"tarnwick_ui"};
    QString settingsFile;
    std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>();
    std::unique_ptr<TfMain> window;
    std::vector<QString> errors;
    bool stopAnswer = false;
    int stopQuestions = 0;
    QString dialogAnswer;
};

}  // namespace tarnwick::ui::test
