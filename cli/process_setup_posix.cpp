#include "cli/process_setup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tarnwick::cli {

volatile std::sig_atomic_t stopSignal = 0;

namespace {

extern "C" void onStopSignal(int signal) {
    stopSignal = signal;
}

void handle(int signal) {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Reads and writes go on after the handler; the pass looks at the flag at
    // its next progress point. The handler is then reset, so that a second
    // signal of the same kind ends the program at once.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(signal, &action, nullptr);
}

void ignore(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

}  // namespace

void openNullOntoClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lowest free number is this one: the lower ones are open by now.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

void installSignalHandlers() {
    handle(SIGINT);
    handle(SIGTERM);
    handle(SIGHUP);
    ignore(SIGPIPE);
    ignore(SIGXFSZ);
}

}  // namespace tarnwick::cli
