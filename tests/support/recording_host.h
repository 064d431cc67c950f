#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/host.h"

namespace tarnwick::test {

// A host that records what the core reports, with a clock the test sets.
class RecordingHost : public Host {
  public:
    struct StatusText {
        std::string text;
        int panel;
        bool operator==(const StatusText&) const = default;
    };

    void log(std::string_view line) override { lines.emplace_back(line); }
    void slog(std::string_view text, int panel) override {
        status.push_back({std::string(text), panel});
    }
    void processMessages() override {
        ++messageRounds;
        if (onProcessMessages) {
            onProcessMessages();
        }
    }
    void repaint() override { ++repaints; }
    double now() override { return clockDays; }
    void passStarted() override { ++passesStarted; }
    void passEnded() override { ++passesEnded; }
    void modelChanged() override { ++modelChanges; }
    void showPage(int index) override { pages.push_back(index); }
    void warn(std::string_view text) override { warnings.emplace_back(text); }

    std::vector<std::string> lines;
    std::vector<StatusText> status;
    int messageRounds = 0;
    int repaints = 0;
    int passesStarted = 0;
    int passesEnded = 0;
    int modelChanges = 0;
    std::vector<int> pages;
    std::vector<std::string> warnings;
    double clockDays = 0;
    // Runs inside processMessages, where a face would handle a click.
    std::function<void()> onProcessMessages;
};

}  // namespace tarnwick::test
