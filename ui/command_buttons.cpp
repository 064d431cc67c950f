/*
 * Derives which command buttons the window offers from the program state. Each choice of source,
 * playlist or box recomputes only the buttons it governs. commandEnded recomputes them from how a
 * command ended, and hands "Demux" to boxClicked once the command has set the ticks that button
 * depends on.
 */
#include "ui/command_buttons.h"

namespace tarnwick::ui {

// "Read XPL" shows the XPL page; every other command, "Rebuild" included, shows the status page.
int pageOf(WindowCommand command) {
    return command == WindowCommand::ReadXpl ? kXplPage : kStatusPage;
}

void sourceChosen(CommandButtons& buttons, const ProgramState& state) {
    // The playlist's name may come from the chosen source, so "Read XPL" is rechecked here as
    // well.
    buttons.bCheck = !state.options.eEVOfile.empty();
    playlistChosen(buttons, state);
}

void playlistChosen(CommandButtons& buttons, const ProgramState& state) {
    buttons.bReadXPL = !state.names.XPLname.empty();
}

void boxClicked(CommandButtons& buttons, const ProgramState& state) {
    buttons.bDemux = state.boxes.anyChecked();
}

void commandEnded(CommandButtons& buttons, WindowCommand command, bool workStarted,
                  CommandOutcome outcome, const ProgramState& state) {
    if (!workStarted) {
        return;
    }
    const bool done = outcome == CommandOutcome::Done;
    switch (command) {
        case WindowCommand::ReadEvo:
            buttons.bCheck = done;
            if (done) {
                boxClicked(buttons, state);
            }
            break;
        case WindowCommand::ReadXpl:
            // An OtherFailure keeps "Read XPL" off even when the playlist was opened.
            buttons.bReadXPL =
                done || (outcome == CommandOutcome::CommandFailed && state.xplRead.fileOpened);
            if (state.xplRead.titleFound) {
                boxClicked(buttons, state);
            }
            break;
        case WindowCommand::Demux:
            buttons.bDemux = done;
            break;
        case WindowCommand::Rebuild:
            buttons.bDemux = false;
            break;
    }
}

}  // namespace tarnwick::ui
