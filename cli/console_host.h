#pragma once

#include <csignal>
#include <cstdio>

#include "engine/host.h"

namespace tarnwick {
struct ProgramState;
}

namespace tarnwick::cli {

// Set by the Ctrl-C handler; the host turns it into a stop request at the
// pass's next chance to handle input.
extern volatile std::sig_atomic_t interruptRequested;
void installInterruptHandler();

// The command-line face: the message log goes to stdout line by line, the
// progress texts go to stderr.
class ConsoleHost : public Host {
  public:
    ConsoleHost(ProgramState& state, std::FILE* out, std::FILE* err);
    void log(std::string_view line) override;
    void slog(std::string_view text, int panel) override;
    void processMessages() override;
    void warn(std::string_view text) override;
    char decimalSeparator() const override;

  private:
    ProgramState& state_;
    std::FILE* out_;
    std::FILE* err_;
    bool errIsTerminal_ = false;
};

}  // namespace tarnwick::cli
