#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <initializer_list>

#include "cli/process_setup.h"

namespace tarnwick::cli {

volatile std::sig_atomic_t stopSignal = 0;

namespace {

// The system calls it on a thread of its own; the pass sees the flag at its
// next progress point.
BOOL WINAPI consoleControlHandler(DWORD event) {
    return onConsoleControl(event) ? TRUE : FALSE;
}

}  // namespace

bool onConsoleControl(unsigned long event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        return false;
    }
    if (stopSignal != 0) {
        return false;  // the second one: the system's handler ends the program
    }
    stopSignal = SIGINT;
    return true;
}

void openNullOntoClosedStandardDescriptors() {
    struct Standard {
        std::FILE* stream;
        const char* mode;
    };
    for (const Standard standard :
         {Standard{stdin, "r"}, Standard{stdout, "w"}, Standard{stderr, "w"}}) {
        const int fd = ::_fileno(standard.stream);
        if (fd < 0 || ::_get_osfhandle(fd) < 0) {
            std::freopen("NUL", standard.mode, standard.stream);
        }
    }
}

void installSignalHandlers() {
    ::SetConsoleCtrlHandler(consoleControlHandler, TRUE);
}

}  // namespace tarnwick::cli
