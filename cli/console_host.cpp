#include "cli/console_host.h"

#include <unistd.h>

#include <clocale>

#include "engine/program_state.h"

namespace tarnwick::cli {

volatile std::sig_atomic_t interruptRequested = 0;

namespace {

extern "C" void onInterrupt(int) {
    interruptRequested = 1;
    // A second Ctrl-C ends the program at once.
    std::signal(SIGINT, SIG_DFL);
}

}  // namespace

void installInterruptHandler() {
    std::signal(SIGINT, onInterrupt);
}

ConsoleHost::ConsoleHost(ProgramState& state, std::FILE* out, std::FILE* err)
    : state_(state), out_(out), err_(err), errIsTerminal_(isatty(fileno(err)) != 0) {}

void ConsoleHost::log(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

void ConsoleHost::slog(std::string_view text, int panel) {
    // Only progress is worth showing on a console; on a terminal it is
    // rewritten in place, elsewhere it is written line by line.
    if (panel != kProgressPanel) {
        return;
    }
    if (errIsTerminal_) {
        std::fprintf(err_, "\r%.*s\033[K", static_cast<int>(text.size()), text.data());
    } else if (!text.empty()) {
        std::fprintf(err_, "%.*s\n", static_cast<int>(text.size()), text.data());
    }
    std::fflush(err_);
}

void ConsoleHost::warn(std::string_view text) {
    // On a terminal the progress line is cleared first, so the warning
    // stands on a line of its own.
    std::fprintf(err_, "%sWarning: %.*s\n", errIsTerminal_ ? "\r\033[K" : "",
                 static_cast<int>(text.size()), text.data());
    std::fflush(err_);
}

// Ctrl-C works like "Cancel" while no question is asked.
void ConsoleHost::processMessages() {
    if (interruptRequested) {
        state_.CancelRequested = true;
    }
}

char ConsoleHost::decimalSeparator() const {
    const std::lconv* conventions = std::localeconv();
    if (conventions != nullptr && conventions->decimal_point != nullptr &&
        conventions->decimal_point[0] != '\0') {
        return conventions->decimal_point[0];
    }
    return '.';
}

}  // namespace tarnwick::cli
