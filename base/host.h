#pragma once

#include <cstdint>
#include <string_view>

namespace tarnwick {

// Status bar panels: 0 names the activity, 1 shows progress or guidance.
inline constexpr int kActivityPanel = 0;
inline constexpr int kProgressPanel = 1;

// All the core knows of the face that runs it. The window implements it with
// widgets, the command-line tool with stdout/stderr, tests with a recorder.
class Host {
  public:
    virtual ~Host() = default;

    // Appends one line to the message log, exactly as given.
    virtual void log(std::string_view line) = 0;
    // Shows a text in status panel 0 or 1.
    virtual void slog(std::string_view text, int panel) = 0;

    // A pass calls this every 4 MiB: the only moment the face may handle input.
    virtual void processMessages() {}
    // A pass calls this every 64 MiB.
    virtual void repaint() {}
    // A command without progress points (the playlist scan) asks this once
    // per block: true ends its reading early, as "Cancel" ends a pass. The
    // window never asks to stop one.
    virtual bool stopRequested() { return false; }

    // The current local date and time as days (fractions of a day included).
    virtual double now();
    // The user's decimal separator for fractional numbers in the log.
    virtual char decimalSeparator() const { return '.'; }

    // A pass started or ended: the window enables or disables "Cancel".
    virtual void passStarted() {}
    virtual void passEnded() {}
    // A command changed the model (stream boxes, buttons, names, options):
    // the face brings its widgets up to date.
    virtual void modelChanged() {}
    // A command shows a page of the window (0 "Status", 4 "XPL").
    virtual void showPage(int /*index*/) {}
    // Something the user may want to know that is not part of the message
    // log (the window keeps its log as it is; the command line prints it on
    // stderr).
    virtual void warn(std::string_view /*text*/) {}
};

// Every command ends with these four calls: "Done.", an empty line, "Ready" on
// panel 0 and an empty panel 1.
void finishCommand(Host& host);

}  // namespace tarnwick
