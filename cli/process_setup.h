#pragma once

#include <csignal>

namespace tarnwick::cli {

// The signal that asked the program to stop (SIGINT, SIGTERM or SIGHUP), 0
// while none did. The console host turns it into a stop request at the
// running pass's next chance to handle input.
extern volatile std::sig_atomic_t stopSignal;

// Opens /dev/null onto each of standard input, output and error that the
// program was started without, so that the first files it opens do not take
// their numbers and receive the message log or the progress text.
void openNullOntoClosedStandardDescriptors();

// Ctrl-C, SIGTERM and SIGHUP set stopSignal (a second one of the same kind
// ends the program at once). A reader that went away (SIGPIPE) and a file
// size limit (SIGXFSZ) turn into failing writes that the program reports,
// instead of ending it without a word.
void installSignalHandlers();

// The exit status of a run stopped by a signal: 128 + its number, as a shell
// reports a program that the signal ended (130 for Ctrl-C, 143 for SIGTERM,
// 129 for SIGHUP).
inline int stoppedExitStatus(int signal) {
    return 128 + signal;
}

}  // namespace tarnwick::cli
