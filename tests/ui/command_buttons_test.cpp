/*
 * Tests the window-free logic that decides which of the five command-button flags are on. A table
 * of cases drives commandEnded from one starting state, all flags on but the last, and compares
 * the whole CommandButtons value. Each case has its own ProgramState, carrying the playlist
 * findings and the tick of audio box 2. A second test runs the choice and click handlers in order
 * on a single state, then checks which page each command turns to.
 */
#include "ui/command_buttons.h"

#include <gtest/gtest.h>

namespace tarnwick::ui {
namespace {

// The buttons after each command, from what the command found. Each case
// starts from every button on but Cancel, with one box ticked.
struct EndCase {
    const char* name;
    WindowCommand command;
    // False stands for a command refused before any work. In the refused Rebuild case, that leaves
    // every flag as it was.
    bool workStarted;
    CommandOutcome outcome;
    // Two flags from the playlist read. The cases show {false, false} turning the second button
    // flag off after a failure, while {true, false} keeps it on.
    XplReadFindings xplRead;
    // Sets audio box 2, so the cases show the third flag, Demux, following the ticks after Read
    // EVO and a failed Read XPL.
    bool boxTicked;
    CommandButtons expected;
};

TEST(CommandButtons, AfterACommandFromWhatItFound) {
    using enum WindowCommand;
    using enum CommandOutcome;
    const EndCase cases[] = {
        {"Read EVO done follows the ticks",
         ReadEvo,
         true,
         Done,
         {},
         false,
         {true, true, false, true, false}},
        {"Read EVO that failed stays off",
         ReadEvo,
         true,
         CommandFailed,
         {},
         false,
         {false, true, true, true, false}},
        {"Read XPL done", ReadXpl, true, Done, {true, true}, true, {true, true, true, true, false}},
        {"Read XPL: a damaged playlist may be read again",
         ReadXpl,
         true,
         CommandFailed,
         {true, false},
         true,
         {true, true, true, true, false}},
        {"Read XPL: a title's ticks count before an error",
         ReadXpl,
         true,
         CommandFailed,
         {true, true},
         false,
         {true, true, false, true, false}},
        {"Read XPL: a file it could not open",
         ReadXpl,
         true,
         CommandFailed,
         {false, false},
         false,
         {true, false, true, true, false}},
        {"Read XPL: another error",
         ReadXpl,
         true,
         OtherFailure,
         {true, false},
         true,
         {true, false, true, true, false}},
        {"Demux done", Demux, true, Done, {}, true, {true, true, true, true, false}},
        {"Demux that failed",
         Demux,
         true,
         CommandFailed,
         {},
         true,
         {true, true, false, true, false}},
        {"Rebuild leaves Demux off",
         Rebuild,
         true,
         Done,
         {},
         true,
         {true, true, false, true, false}},
        {"A refused Rebuild changes nothing",
         Rebuild,
         false,
         CommandFailed,
         {},
         true,
         {true, true, true, true, false}},
    };
    // Every case gets a fresh state and the same starting flags, so no case depends on the one
    // before it.
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramState state;
        state.xplRead = c.xplRead;
        state.boxes.at(StreamKind::Audio, 2).checked = c.boxTicked;
        CommandButtons buttons{true, true, true, true, false};
        commandEnded(buttons, c.command, c.workStarted, c.outcome, state);
        EXPECT_EQ(buttons, c.expected);
    }
}

TEST(CommandButtons, ChoicesAndClicks) {
    ProgramState state;
    CommandButtons buttons;
    EXPECT_EQ(buttons, (CommandButtons{false, false, false, true, false})) << "at the start";

    state.options.eEVOfile = "/films/MOVIE.EVO";
    sourceChosen(buttons, state);
    EXPECT_TRUE(buttons.bCheck);
    EXPECT_FALSE(buttons.bReadXPL) << "no playlist name yet";
    state.names.XPLname = "VPLST000.XPL";
    playlistChosen(buttons, state);
    EXPECT_TRUE(buttons.bReadXPL);
    // Clearing the source name turns bCheck off again. The playlist flag is left as it was.
    state.options.eEVOfile.clear();
    sourceChosen(buttons, state);
    EXPECT_FALSE(buttons.bCheck);

    // One ticked box of any kind, here subpicture 5, is enough to turn Demux on. Unticking it
    // turns Demux off again.
    state.boxes.at(StreamKind::Subpicture, 5).checked = true;
    boxClicked(buttons, state);
    EXPECT_TRUE(buttons.bDemux);
    state.boxes.at(StreamKind::Subpicture, 5).checked = false;
    boxClicked(buttons, state);
    EXPECT_FALSE(buttons.bDemux);

    EXPECT_EQ(pageOf(WindowCommand::ReadXpl), kXplPage);
    for (WindowCommand other :
         {WindowCommand::ReadEvo, WindowCommand::Demux, WindowCommand::Rebuild}) {
        EXPECT_EQ(pageOf(other), kStatusPage);
    }
}

}  // namespace
}  // namespace tarnwick::ui
