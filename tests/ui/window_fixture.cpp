#include "tests/ui/window_fixture.h"

#include <QPlainTextEdit>

namespace tarnwick::ui::test {

WindowFixture::WindowFixture() {
    settingsFile = QString::fromStdString(dir.file("settings.ini"));
    window = std::make_unique<TfMain>(*state);
    window->openSettings = [this] { return settings(); };
    window->showError = [this](const QString& text) { errors.push_back(text); };
    window->confirmStop = [this] {
        ++stopQuestions;
        return stopAnswer;
    };
    window->runOpenDialog = [this](bool) { return dialogAnswer; };
}

WindowFixture::~WindowFixture() {
    window.reset();
}

std::unique_ptr<QSettings> WindowFixture::settings() const {
    return std::make_unique<QSettings>(settingsFile, QSettings::IniFormat);
}

std::vector<std::string> WindowFixture::logLines() const {
    std::vector<std::string> lines;
    const QString text = window->mMessage->toPlainText();
    if (text.isEmpty()) {
        return lines;
    }
    for (const QString& line : text.split('\n')) {
        lines.push_back(line.toStdString());
    }
    return lines;
}

}  // namespace tarnwick::ui::test
