#pragma once

#include "commands/program_state.h"

namespace tarnwick::ui {

// Which command buttons the window offers, besides the rule that none
// starts while a command runs.
struct CommandButtons {
    bool bCheck = false;    // "Read EVO"
    bool bReadXPL = false;  // "Read XPL"
    bool bDemux = false;    // "Demux"
    bool bRebuild = true;   // "Rebuild"
    bool bCancel = false;   // "Cancel": on exactly while a pass runs

    bool operator==(const CommandButtons&) const = default;
};

// The commands the window's buttons run.
enum class WindowCommand { ReadEvo, ReadXpl, Demux, Rebuild };

// How a command ended: done, stopped by a CommandError, or by another error.
enum class CommandOutcome { Done, CommandFailed, OtherFailure };

// The window's pages, by their index.
inline constexpr int kStatusPage = 0;
inline constexpr int kXplPage = 4;

// The page a command shows once it starts its work.
int pageOf(WindowCommand command);

// A source was chosen (EVOadj has run): "Read EVO" needs one, "Read XPL" a
// playlist's name.
void sourceChosen(CommandButtons& buttons, const ProgramState& state);
// A playlist was chosen (XPLadj has run).
void playlistChosen(CommandButtons& buttons, const ProgramState& state);
// A box was ticked or unticked: "Demux" is on exactly while one is ticked.
void boxClicked(CommandButtons& buttons, const ProgramState& state);

// The buttons after a command, from what it found. A command that stopped
// before its work started (refused by its checks) changes none of them.
// Once started, a command's own button stays off unless it ended well:
//   Read EVO: on again when done, and "Demux" follows the ticks it set;
//   Read XPL: on again when done, and when a playlist that it opened was
//     damaged (it may be read again as it stands); "Demux" follows the
//     ticks of the title it found;
//   Demux: on again when done;
//   Rebuild: "Demux" stays off until a box is clicked or a source read.
void commandEnded(CommandButtons& buttons, WindowCommand command, bool workStarted,
                  CommandOutcome outcome, const ProgramState& state);

}  // namespace tarnwick::ui
