#pragma once

#include <cstdio>

#include "engine/host.h"

namespace tarnwick {
struct ProgramState;
}

namespace tarnwick::cli {

// Throws CommandError when what was written to `out` did not all arrive (a
// reader that went away, a full disk): a log that is lost is a failure.
void requireWritten(std::FILE* out);

// The command-line face: the message log goes to stdout line by line, the
// progress texts go to stderr. A line of the log that cannot be written ends
// the command with an error; lost progress text is not worth one.
class ConsoleHost : public Host {
  public:
    ConsoleHost(ProgramState& state, std::FILE* out, std::FILE* err);
    void log(std::string_view line) override;
    void slog(std::string_view text, int panel) override;
    void processMessages() override;
    void warn(std::string_view text) override;
    bool stopRequested() override;
    char decimalSeparator() const override;

  private:
    ProgramState& state_;
    std::FILE* out_;
    std::FILE* err_;
    bool errIsTerminal_ = false;
};

}  // namespace tarnwick::cli
