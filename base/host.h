#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// Durations as the host's clock counts them: days, fractions included.
using Days = std::chrono::duration<double, std::ratio<86400>>;

// How far a pass or a scan has come through its file.
struct Progress {
    enum class Unit : std::uint8_t {
        Mebibytes,  // "8/1024 Mbytes, Remaining time: 0:21:11"
        Bytes,      // "4096/8192 bytes"
    };
    std::int64_t position = 0;
    std::int64_t size = 0;
    Unit unit = Unit::Mebibytes;
    // What a pass still needs, by its speed so far; none for a scan.
    std::optional<Days> remaining;
    // Said in front of the figures (a rebuild names its file); may be empty.
    std::string lead;
};

// The progress as the faces show it: the lead, then the figures.
std::string progressText(const Progress& progress);

// All the core knows of the face that runs it: it hears what a command says
// (log lines, warnings, what it does, how far it is) and is asked whether to
// stop. The window implements it with widgets, the command-line tool with
// stdout/stderr, tests with a recorder.
class Host {
  public:
    virtual ~Host() = default;

    // Appends one line to the message log, exactly as given.
    virtual void log(std::string_view line) = 0;
    // Something the user may want to know that is not part of the message
    // log (the window keeps its log as it is; the command line prints it on
    // stderr).
    virtual void warn(std::string_view /*text*/) {}
    // What the command does now ("Reading FEATURE_1.EVO ", "Ready").
    virtual void activity(std::string_view /*text*/) {}
    // How far the command has come. A pass says it every 4 MiB: then, and
    // only then, the face may handle its input (a click on "Cancel").
    virtual void progress(const Progress& /*progress*/) {}
    // The command has no progress to show any more.
    virtual void clearProgress() {}
    // Asked after each progress step of a pass, and once per block by a
    // command without progress steps (the playlist scan): true ends the
    // reading early, as "Cancel" does.
    virtual bool stopRequested() { return false; }

    // A command passed its checks and starts its work: from here on it
    // changes the session and the disk.
    virtual void workStarted() {}
    // A pass started or ended: while one runs, it may be stopped.
    virtual void passStarted() {}
    virtual void passEnded() {}
    // The session changed (streams found, boxes ticked or captioned, names,
    // options): the face shows it anew.
    virtual void sessionChanged() {}

    // The current local date and time as days (fractions of a day included).
    virtual double now();
    // The user's decimal separator for fractional numbers in the log.
    virtual char decimalSeparator() const { return '.'; }
};

// Every command ends with these: "Done." and an empty line in the log,
// "Ready" as the activity and no progress.
void finishCommand(Host& host);

}  // namespace tarnwick
