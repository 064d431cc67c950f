#pragma once

#include <csignal>

namespace tarnwick::cli {

// The signal that asked the program to stop (SIGINT, SIGTERM or SIGHUP), 0
// while none did. The console host turns it into a stop request at the
// running pass's next chance to handle input. On Windows Ctrl-C and
// Ctrl-Break count as SIGINT.
extern volatile std::sig_atomic_t stopSignal;

// Opens the null device onto each of standard input, output and error that
// the program was started without, so that the first files it opens do not
// take their numbers and receive the message log or the progress text (on
// Windows: so that writing the log to them is no error).
void openNullOntoClosedStandardDescriptors();

// Ctrl-C, SIGTERM and SIGHUP set stopSignal (a second one of the same kind
// ends the program at once). A reader that went away (SIGPIPE) and a file
// size limit (SIGXFSZ) turn into failing writes that the program reports,
// instead of ending it without a word. On Windows: Ctrl-C and Ctrl-Break
// set stopSignal, and a second one ends the program at once.
void installSignalHandlers();

#ifdef _WIN32
// What the console's Ctrl-C and Ctrl-Break do (the handler that
// installSignalHandlers registers): true when the event was taken as a stop
// request, false to leave it to the system, which then ends the program.
bool onConsoleControl(unsigned long event);
#endif

// The exit status of a run stopped by a signal: 128 + its number, as a shell
// reports a program that the signal ended (130 for Ctrl-C, 143 for SIGTERM,
// 129 for SIGHUP).
inline int stoppedExitStatus(int signal) {
    return 128 + signal;
}

}  // namespace tarnwick::cli
