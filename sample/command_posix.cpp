/*
 * Runs shell commands as child processes on POSIX. ChildProcess forks /bin/sh -c with the child's
 * standard output and standard error each in a pipe, and sets a watchdog deadline when a limit is
 * given. pump polls the open pipes and appends what arrives to result_. waitForOutput pumps until
 * a text appears; finish drains both pipes, then reaps the child and kills it if the deadline
 * passes first. runCommand is a ChildProcess with no limit whose collected standard error is
 * copied out at the end.
 */
#include "sample/command.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace tarnwick::sample {

// Standard error is passed on only after the child has ended, not as it is written. A child ended
// by a signal reports status -1; a shell that could not start exits with 127.
CommandResult runCommand(const std::string& command) {
    ChildOptions noLimit;
    noLimit.limit = std::chrono::seconds(0);
    ChildProcess child(command, noLimit);
    const ChildProcess::Result run = child.finish();
    std::fwrite(run.err.data(), 1, run.err.size(), stderr);
    return {run.exited ? run.status : -1, run.out};
}

ChildProcess::ChildProcess(const std::string& command, const ChildOptions& options) {
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    // O_CLOEXEC keeps these pipe ends out of later children; the dup2 copies in the child do not
    // carry the flag, so its standard output and standard error survive the exec.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make the pipes of a child process");
    }
    // The pipe is shrunk and filled so that only the requested room stays free. With a capacity of
    // 4096 and a room of 100, 3996 filler bytes go in and the child can write 100 bytes before
    // blocking. readErrorEarly_ is cleared so waitForOutput does not read standard error and use
    // up that room.
    if (options.errorRoom) {
        // The pipe is filled up to the room left; the child's writes then
        // wait once that room is used. Its filling is dropped when read.
        ::fcntl(err[1], F_SETPIPE_SZ, 4096);
        const int capacity = ::fcntl(err[1], F_GETPIPE_SZ);
        // The room must be smaller than the pipe's real capacity, which is read back because the
        // size set above is only a request.
        if (capacity <= 0 || static_cast<std::size_t>(capacity) <= *options.errorRoom) {
            throw std::runtime_error("the room asked for is larger than a pipe");
        }
        filler_ = static_cast<std::size_t>(capacity) - *options.errorRoom;
        const std::string filler(filler_, '#');
        if (::write(err[1], filler.data(), filler.size()) != static_cast<ssize_t>(filler.size())) {
            throw std::runtime_error("cannot fill the pipe of a child process");
        }
        readErrorEarly_ = false;
    }
    if (options.outputReaderGone) {
        // Closed before the child exists, so that no write of it ever lands.
        ::close(out[0]);
        // Closing the read end before the fork means neither process ever holds it.
        out[0] = -1;
    }
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("cannot start a child process");
    }
    // The child gets its own process group so that killNow's kill of the negative pid reaches the
    // shell and all its descendants. The signal mask is cleared and SIGPIPE and SIGXFSZ are reset
    // because a blocked mask and ignored signals would otherwise carry over from the caller
    // through exec.
    if (pid_ == 0) {
        ::setpgid(0, 0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        std::signal(SIGPIPE, SIG_DFL);
        std::signal(SIGXFSZ, SIG_DFL);
        // The peers answer in the same terms whatever the caller's
        // environment holds: UTF-8 and untranslated, also where no locale
        // is set at all (mkvmerge then writes its JSON and names in ASCII).
        ::setenv("LC_ALL", "C.UTF-8", 1);
        ::unsetenv("LANGUAGE");
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The write ends were closed in the parent just above, so these pipes reach end-of-file once
    // the child and its descendants close theirs.
    outFd_ = out[0];
    errFd_ = err[0];
    // A limit of zero sets the deadline to the largest time point, so the watchdog never strikes.
    deadline_ = options.limit.count() > 0 ? std::chrono::steady_clock::now() + options.limit
                                          : std::chrono::steady_clock::time_point::max();
}

// A child that was never reaped is killed together with its group and waited for, so none is left
// running after the object is gone.
ChildProcess::~ChildProcess() {
    if (!reaped_) {
        killNow();
    }
    for (int fd : {outFd_, errFd_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

// Reads what the child wrote so far, waiting for more until the watchdog's
// limit; false when nothing is left to read or the limit passed.
bool ChildProcess::pump(bool readError) {
    // Only pipes still open are polled, and standard error only when asked for.
    std::array<pollfd, 2> fds{};
    nfds_t count = 0;
    if (outFd_ >= 0) {
        fds[count++] = {outFd_, POLLIN, 0};
    }
    if (readError && errFd_ >= 0) {
        fds[count++] = {errFd_, POLLIN, 0};
    }
    if (count == 0) {
        return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline_ - std::chrono::steady_clock::now());
    // A passed deadline is recorded as a timeout.
    if (left.count() <= 0) {
        result_.timedOut = true;
        return false;
    }
    // Each wait lasts at most one second, so the deadline is checked again at least once a second.
    const int wait = static_cast<int>(std::min<std::int64_t>(left.count(), 1000));
    if (::poll(fds.data(), count, wait) < 0) {
        // An interrupted poll counts as progress so that the caller retries; any other poll error
        // stops the pumping.
        return errno == EINTR;
    }
    for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0) {
            continue;
        }
        std::array<char, 4096> buffer{};
        // One read per ready pipe. At end-of-file, or on any read error other than EINTR, the pipe
        // is closed and marked -1 so it drops out of later polls.
        const ssize_t got = ::read(fds[i].fd, buffer.data(), buffer.size());
        int& fd = fds[i].fd == outFd_ ? outFd_ : errFd_;
        std::string& text = fds[i].fd == outFd_ ? result_.out : result_.err;
        if (got > 0) {
            text.append(buffer.data(), static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            ::close(fd);
            fd = -1;
        }
    }
    return true;
}

bool ChildProcess::waitForOutput(const std::string& text) {
    // The output collected so far is searched first, so text that has already arrived returns at
    // once.
    while (result_.out.find(text) == std::string::npos) {
        if (!pump(readErrorEarly_)) {
            return false;
        }
    }
    return true;
}

// Only the child's pid is signalled, not its group; with "exec" at the start of the command that
// pid is the program itself.
void ChildProcess::sendSignal(int signal) {
    if (!reaped_) {
        ::kill(pid_, signal);
    }
}

void ChildProcess::killNow() {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
}

ChildProcess::Result ChildProcess::finish() {
    // Both pipes are drained to their end or until the deadline. Reaping then polls every 2 ms,
    // killing the child once the deadline has passed.
    while (pump(true)) {
    }
    int status = 0;
    while (!reaped_) {
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            reaped_ = true;
            result_.exited = WIFEXITED(status);
            result_.status = result_.exited ? WEXITSTATUS(status) : -1;
            result_.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        } else if (std::chrono::steady_clock::now() >= deadline_) {
            result_.timedOut = true;
            killNow();
        } else {
            ::poll(nullptr, 0, 2);
        }
    }
    // The filler was written into the pipe first, so it is read first and cut from the front of
    // standard error; the min guards a read that stopped before all of it arrived.
    result_.err.erase(0, std::min(filler_, result_.err.size()));
    filler_ = 0;
    return result_;
}

std::string discardingErrors() {
    return " 2>/dev/null";
}

bool haveProgram(const std::string& name) {
    // The shell's "command -v" exits with 0 only when it finds the name; all its output is
    // discarded.
    return runCommand("command -v " + shellQuote(name) + " >/dev/null 2>&1").status == 0;
}

std::string shellQuote(const std::string& text) {
    // Each single quote closes the quoting, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace tarnwick::sample
