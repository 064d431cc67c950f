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
    // What a status bar would show: panel 0 the activity, panel 1 the progress.
    struct StatusText {
        std::string text;
        int panel;
        bool operator==(const StatusText&) const = default;
    };

    void log(std::string_view line) override { lines.emplace_back(line); }
    void activity(std::string_view text) override { status.push_back({std::string(text), 0}); }
    void progress(const Progress& progress) override {
        status.push_back({progressText(progress), 1});
        if (progress.remaining) {
            ++progressSteps;
            if (onProgressStep) {
                onProgressStep();
            }
        }
    }
    void clearProgress() override { status.push_back({"", 1}); }
    bool stopRequested() override { return stopAsked; }
    double now() override { return clockDays; }
    void workStarted() override { ++workStarts; }
    void passStarted() override { ++passesStarted; }
    void passEnded() override { ++passesEnded; }
    void sessionChanged() override { ++sessionChanges; }
    void warn(std::string_view text) override { warnings.emplace_back(text); }

    std::vector<std::string> lines;
    std::vector<StatusText> status;
    int progressSteps = 0;
    int workStarts = 0;
    int passesStarted = 0;
    int passesEnded = 0;
    int sessionChanges = 0;
    std::vector<std::string> warnings;
    double clockDays = 0;
    bool stopAsked = false;
    // Runs at each progress step of a pass, where a face handles a click.
    std::function<void()> onProgressStep;
};

}  // namespace tarnwick::test
