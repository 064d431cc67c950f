#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tarnwick::ui::test {

// A program started in the background, ended with its object.
class ChildProcess {
  public:
    ChildProcess() = default;
    // Starts `argv` with the variables of `environment` added to (or replacing)
    // this process's; `keepFd` is left open for the child. With `quiet` its
    // output goes nowhere.
    ChildProcess(const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& environment = {}, int keepFd = -1,
                 bool quiet = false);
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // Waits for the program to end by itself; false when it had not by then.
    bool waitForExit(std::chrono::milliseconds timeout);
    // Asks the program to end, and makes it after a while.
    void stop();

  private:
    pid_t pid_ = -1;
};

// An X server of its own (Xvfb) with a window manager (openbox), for a test
// that drives a real window as a person does, with xdotool.
class X11Session {
  public:
    // Starts the server; `skipReason` tells why none could be started (then
    // the session is not usable and the test is skipped).
    X11Session();
    ~X11Session();

    bool usable() const { return skipReason_.empty(); }
    const std::string& skipReason() const { return skipReason_; }
    const std::string& display() const { return display_; }

    // Starts the window manager and waits until it manages windows; an
    // error text, empty when it runs.
    std::string startWindowManager();
    // Runs a command line with DISPLAY set to this server; its standard output.
    std::string run(const std::string& command, int* status = nullptr) const;

  private:
    std::string skipReason_;
    std::string display_;
    ChildProcess server_;
    ChildProcess windowManager_;
};

// Polls `ready` every 100 ms until it holds or the time is up.
bool waitFor(const std::function<bool()>& ready, std::chrono::milliseconds timeout);

}  // namespace tarnwick::ui::test
