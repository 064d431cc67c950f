/*
 * Starts background programs with fork and exec, and on top of that runs a private Xvfb server and
 * an openbox window manager for driving a real window. ChildProcess owns one process id: running()
 * reaps it without blocking, stop() sends SIGTERM and then SIGKILL after 3 s, and the destructor
 * and move assignment call stop(), so a process lives no longer than its object. X11Session learns
 * the server's display number through a pipe, keeps a skip reason when it cannot, and run()
 * prefixes each command with that DISPLAY. waitFor is the polling loop both use.
 */
#include "tests/ui/x11_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "sample/command.h"

namespace tarnwick::ui::test {

using namespace std::chrono_literals;
using tarnwick::sample::haveProgram;
using tarnwick::sample::runCommand;

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& environment, int keepFd,
                           bool quiet) {
    // The pointers point into the strings of argv and are built before the fork, so the child has
    // them ready for execvp.
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_ = ::fork();
    // Only the child sees 0; it sets its variables, redirects and closes descriptors, then execs,
    // exiting with 127 if the exec fails.
    if (pid_ == 0) {
        for (const auto& [name, value] : environment) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        // The child's own process group, so that stopping it reaches its children.
        ::setpgid(0, 0);
        if (quiet) {
            const int nowhere = ::open("/dev/null", O_WRONLY);
            ::dup2(nowhere, STDOUT_FILENO);
            ::dup2(nowhere, STDERR_FILENO);
        }
        // Descriptors 3 to 255 inherited from the parent are closed, except keepFd (the write end
        // of the display pipe for Xvfb), so the child holds no other pipe open.
        for (int fd = 3; fd < 256; ++fd) {
            if (fd != keepFd) {
                ::close(fd);
            }
        }
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
}

ChildProcess::~ChildProcess() {
    stop();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_) {
    // The moved-from object keeps -1, so its destructor's stop() does nothing.
    other.pid_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // The process this object held is ended before it takes over the other's.
        stop();
        pid_ = other.pid_;
        other.pid_ = -1;
    }
    return *this;
}

bool ChildProcess::running() {
    // -1 means no process, either never started, moved away or already reaped.
    if (pid_ <= 0) {
        return false;
    }
    int status = 0;
    // WNOHANG reaps an exited child without blocking; once reaped the id is dropped so it is never
    // signalled or waited on again, and any other result counts as running.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

bool ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    return waitFor([this] { return !running(); }, timeout);
}

void ChildProcess::stop() {
    if (!running()) {
        return;
    }
    ::kill(pid_, SIGTERM);
    // The program gets 3 s to end after SIGTERM before it is killed.
    if (!waitForExit(3s)) {
        ::kill(pid_, SIGKILL);
        // The blocking waitpid reaps the killed child.
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
}

bool waitFor(const std::function<bool()>& ready, std::chrono::milliseconds timeout) {
    // The steady clock is used so a change of the wall clock cannot shorten or stretch the wait.
    const auto end = std::chrono::steady_clock::now() + timeout;
    // ready is tried first, so a condition that already holds returns at once, and even a zero
    // timeout gets one try.
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

X11Session::X11Session() {
    if (!haveProgram("Xvfb")) {
        skipReason_ =
            "no X server can be started here: Xvfb is not installed "
            "(scripts/install-deps.sh test installs it)";
        return;
    }
    // The server picks a free display and writes its number to the pipe.
    int numberPipe[2];
    if (::pipe(numberPipe) != 0) {
        skipReason_ = "no X server can be started here: no pipe for its display number";
        return;
    }
    // With -displayfd Xvfb picks a free display itself and writes its number and a line break to
    // that descriptor; keepFd leaves it open in the child.
    server_ = ChildProcess({"Xvfb", "-displayfd", std::to_string(numberPipe[1]), "-screen", "0",
                            "1280x1024x24", "-dpi", "96", "-nolisten", "tcp"},
                           {}, numberPipe[1], true);
    ::close(numberPipe[1]);
    std::string number;
    pollfd wait{numberPipe[0], POLLIN, 0};
    char c = 0;
    // The parent has closed its write end, so the read loop stops at the line break, at end of
    // file when Xvfb exits, or after 15 s without data.
    while (::poll(&wait, 1, 15000) > 0 && ::read(numberPipe[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    ::close(numberPipe[0]);
    // No digits means no server, so the session stays unusable and the Xvfb process is ended.
    if (number.empty()) {
        skipReason_ = "no X server could be started here: Xvfb gave no display";
        server_.stop();
        return;
    }
    display_ = ":" + number;
}

X11Session::~X11Session() {
    // The window manager is ended before the server it connects to.
    windowManager_.stop();
    server_.stop();
}

std::string X11Session::startWindowManager() {
    // All four tools are required here, though only openbox is started; the others are run later
    // through run().
    for (const char* tool : {"openbox", "xdotool", "xclip", "xprop"}) {
        if (!haveProgram(tool)) {
            return std::string(tool) +
                   " is not installed (scripts/install-deps.sh test installs it)";
        }
    }
    windowManager_ = ChildProcess({"openbox"}, {{"DISPLAY", display_}}, -1, true);
    const bool managing = waitFor(
        [this] {
            // xprop prints "window id" for this root property once a window manager has set it.
            return run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
                   std::string::npos;
        },
        15s);
    return managing ? std::string() : "openbox did not start";
}

std::string X11Session::run(const std::string& command, int* status) const {
    // Standard error is discarded, so the result is the command's standard output alone.
    const auto result = runCommand("DISPLAY=" + display_ + " " + command + " 2>/dev/null");
    if (status != nullptr) {
        *status = result.status;
    }
    return result.output;
}

}  // namespace tarnwick::ui::test
