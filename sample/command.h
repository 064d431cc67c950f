#pragma once

// Shell commands run as child processes: ffmpeg for the encoded sample, and
// the programs and their peers for the tests.

#ifndef _WIN32
#include <sys/types.h>
#endif

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::sample {

struct CommandResult {
    int status = -1;     // exit status, or -1 when the command could not run
    std::string output;  // what it wrote to stdout
};

// Runs a shell command (sh on POSIX, cmd on Windows) and collects its
// standard output; what it writes to standard error is passed on to the caller's.
CommandResult runCommand(const std::string& command);

// What a command line ends with to send its standard error nowhere.
std::string discardingErrors();

#ifndef _WIN32

struct ChildOptions {
    // The watchdog: a child still running after this long is killed, so that
    // a hang fails instead of blocking the caller. Zero: no limit.
    std::chrono::seconds limit{60};
    // When set, the child can write only this many bytes to standard error
    // before its writes wait for the caller to read them: it cannot run past
    // that point until finish() (or a signal) lets it.
    std::optional<std::size_t> errorRoom;
    // Standard output is a pipe that nobody reads: every write to it fails.
    bool outputReaderGone = false;
};

// A shell command run as a child process, its standard output and standard
// error each in a pipe of the caller's own. Start a command with "exec" to make
// the program itself the child that signals reach.
class ChildProcess {
  public:
    struct Result {
        bool exited = false;    // it ended by itself, with `status`
        int status = -1;        // its exit status, when it exited
        int signal = 0;         // the signal that ended it, when one did
        bool timedOut = false;  // the watchdog ended it
        std::string out;
        std::string err;
    };

    explicit ChildProcess(const std::string& command, const ChildOptions& options = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Reads standard output until it holds `text`; false when the output
    // ended or the watchdog struck first.
    bool waitForOutput(const std::string& text);
    void sendSignal(int signal);
    // Reads both pipes to their end and waits for the child to end.
    Result finish();

  private:
    bool pump(bool readError);
    void killNow();

    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    bool readErrorEarly_ = true;
    std::size_t filler_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    Result result_;
    bool reaped_ = false;
};

#endif  // _WIN32

// True when `name` is a program on the PATH (ffmpeg, ffprobe, mkvmerge, ...).
// Always false on Windows: the commands that run the peers are written for
// the POSIX shell.
bool haveProgram(const std::string& name);

// Quotes a path or argument for the shell that runCommand uses.
std::string shellQuote(const std::string& text);

// The names of the files in a folder, sorted.
std::vector<std::string> filesIn(const std::filesystem::path& folder);

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
  public:
    explicit TempDir(const std::string& hint = "tarnwick");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The full name of `name` in the folder, as UTF-8.
    std::string file(const std::string& name) const;

  private:
    std::filesystem::path path_;
};

}  // namespace tarnwick::sample
