#pragma once

#include <cstdio>

#include "base/host.h"

namespace tarnwick::cli {

// Throws CommandError when what was written to `out` did not all arrive (a
// reader that went away, a full disk): a log that is lost is a failure.
void requireWritten(std::FILE* out);

// How progress is shown on standard error.
enum class ProgressStyle {
    None,     // not at all
    Lines,    // one line per step, for a log file
    InPlace,  // one line rewritten in place, for a terminal
};

// The command-line face: the message log goes to `log` line by line, the
// progress texts and warnings to `err`. A line of the log that cannot be
// written ends the command with an error; lost progress text is not worth
// one. A progress line shown in place is cleared before anything else is
// written, so that no line of the log or warning starts behind it.
class ConsoleHost : public Host {
  public:
    ConsoleHost(std::FILE* log, std::FILE* err, ProgressStyle progress);
    ~ConsoleHost() override;
    void log(std::string_view line) override;
    void progress(const Progress& progress) override;
    // Clears the progress line, if one is shown, also before anything else
    // is written.
    void clearProgress() override;
    void warn(std::string_view text) override;
    // True once a stop signal came (Ctrl-C, SIGTERM): it works like "Cancel".
    bool stopRequested() override;
    char decimalSeparator() const override;

  private:
    std::FILE* log_;
    std::FILE* err_;
    ProgressStyle progress_;
    bool progressShown_ = false;
};

// In place on a terminal; elsewhere line by line when asked for, else none.
ProgressStyle progressStyleFor(std::FILE* err, bool asked);

}  // namespace tarnwick::cli
