#include "cli/console_host.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>

#include "base/errors.h"
#include "base/utf8_text.h"
#include "cli/process_setup.h"
#include "cli/utf8_console.h"

namespace tarnwick::cli {

namespace {

// Carriage return, then erase to the end of the line.
constexpr const char* kClearLine = "\r\033[K";

}  // namespace

void requireWritten(std::FILE* out) {
    if (std::fflush(out) != 0 || std::ferror(out) != 0) {
        const int error = errno;
        throw CommandError(std::string("Cannot write to standard output. ") +
                           std::strerror(error != 0 ? error : EIO));
    }
}

ProgressStyle progressStyleFor(std::FILE* err, bool asked) {
    if (rewritesLines(err)) {
        return ProgressStyle::InPlace;
    }
    return asked ? ProgressStyle::Lines : ProgressStyle::None;
}

ConsoleHost::ConsoleHost(std::FILE* log, std::FILE* err, ProgressStyle progress)
    : log_(log), err_(err), progress_(progress) {}

ConsoleHost::~ConsoleHost() {
    clearProgress();
}

void ConsoleHost::clearProgress() {
    if (progressShown_) {
        std::fputs(kClearLine, err_);
        std::fflush(err_);
        progressShown_ = false;
    }
}

// Lines carry names and labels from the disc and the file system, which may
// hold any bytes: each is written as UTF-8 text without controls (cleanText),
// so that it stays one line and cannot steer the terminal.
void ConsoleHost::log(std::string_view line) {
    clearProgress();
    errno = 0;
    const std::string text = cleanText(line);
    std::fwrite(text.data(), 1, text.size(), log_);
    std::fputc('\n', log_);
    requireWritten(log_);
}

// Only progress is worth showing on a console, not the activity.
void ConsoleHost::progress(const Progress& progress) {
    if (progress_ == ProgressStyle::None) {
        return;
    }
    const std::string shown = cleanText(progressText(progress));
    if (progress_ == ProgressStyle::InPlace) {
        std::fprintf(err_, "\r%s\033[K", shown.c_str());
        progressShown_ = true;
    } else {
        std::fprintf(err_, "%s\n", shown.c_str());
    }
    std::fflush(err_);
}

void ConsoleHost::warn(std::string_view text) {
    clearProgress();
    std::fprintf(err_, "Warning: %s\n", cleanText(text).c_str());
    std::fflush(err_);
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
