#include "cli/console_host.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>

#include "cli/process_setup.h"
#include "cli/utf8_console.h"
#include "engine/errors.h"
#include "engine/program_state.h"

namespace tarnwick::cli {

void requireWritten(std::FILE* out) {
    if (std::fflush(out) != 0 || std::ferror(out) != 0) {
        const int error = errno;
        throw CommandError(std::string("Cannot write to standard output. ") +
                           std::strerror(error != 0 ? error : EIO));
    }
}

ConsoleHost::ConsoleHost(ProgramState& state, std::FILE* out, std::FILE* err)
    : state_(state), out_(out), err_(err), errIsTerminal_(rewritesLines(err)) {}

void ConsoleHost::log(std::string_view line) {
    errno = 0;
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fputc('\n', out_);
    requireWritten(out_);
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

// A stop signal works like "Cancel" while no question is asked.
void ConsoleHost::processMessages() {
    if (stopRequested()) {
        state_.CancelRequested = true;
    }
}

bool ConsoleHost::stopRequested() {
    return stopSignal != 0;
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
