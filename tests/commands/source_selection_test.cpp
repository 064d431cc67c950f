/*
 * Checks how EVOadj and XPLadj turn a chosen EVO or playlist path into the folder, name and base
 * fields of ProgramState and the playlist edit text. Each test sets an option through chooseEvo or
 * chooseXpl, which runs the adjust step straight after, then compares the fields. A disc layout
 * pairs an HVDVD_TS folder with a sibling ADV_OBJ folder that holds VPLST000.XPL.
 */
#include "commands/source_selection.h"

#include <gtest/gtest.h>

#include "commands/program_state.h"

namespace tarnwick {
namespace {

// The six fields a selection can change, in the order each expected case lists them: EVO folder,
// name and base, then playlist folder, name and the edit text from eXPLfile.
struct Names {
    std::string evoDir, evoName, evoBase, xplDir, xplName, xplEdit;
};

Names namesOf(const ProgramState& state) {
    return {state.names.EVOdir, state.names.EVOname, state.names.EVObase,
            state.names.XPLdir, state.names.XPLname, state.options.eXPLfile};
}

// Compares field by field so that a failure names the one field that differs.
void expectNames(const ProgramState& state, const Names& expected) {
    const Names actual = namesOf(state);
    EXPECT_EQ(actual.evoDir, expected.evoDir);
    EXPECT_EQ(actual.evoName, expected.evoName);
    EXPECT_EQ(actual.evoBase, expected.evoBase);
    EXPECT_EQ(actual.xplDir, expected.xplDir);
    EXPECT_EQ(actual.xplName, expected.xplName);
    EXPECT_EQ(actual.xplEdit, expected.xplEdit);
}

void chooseEvo(ProgramState& state, const std::string& path) {
    state.options.eEVOfile = path;
    EVOadj(state);
}

void chooseXpl(ProgramState& state, const std::string& path) {
    state.options.eXPLfile = path;
    XPLadj(state);
}

TEST(SourceSelection, AnEvoInTheDiscLayoutPointsAtItsPlaylist) {
    ProgramState state;
    chooseEvo(state, "/media/disc/HVDVD_TS/FEATURE_1.EVO");
    expectNames(state,
                {"/media/disc/HVDVD_TS/", "FEATURE_1.EVO", "FEATURE_1", "/media/disc/ADV_OBJ/",
                 "VPLST000.XPL", "/media/disc/ADV_OBJ/VPLST000.XPL"});
}

// The lowercase hvdvd_ts path shows the folder must match with its exact case to count as the
// layout, and a VOB under VIDEO_TS does not count either.
TEST(SourceSelection, AnEvoElsewhereLeavesOnlyThePlaylistName) {
    for (const char* path : {"/films/FEATURE_1.EVO", "/media/disc/hvdvd_ts/FEATURE_1.EVO",
                             "/dvd/VIDEO_TS/VTS_01_1.VOB"}) {
        SCOPED_TRACE(path);
        ProgramState state;
        chooseEvo(state, path);
        EXPECT_EQ(state.options.eXPLfile, "VPLST000.XPL");
        EXPECT_EQ(state.names.XPLname, "") << "no playlist name was ever adopted";
    }
    // A playlist adopted before keeps its name, though the edit now holds
    // the bare name.
    ProgramState state;
    // Adopting the playlist first sets XPLname, and the later EVO outside the layout resets only
    // the edit to the bare name.
    chooseXpl(state, "/media/disc/ADV_OBJ/VPLST000.XPL");
    chooseEvo(state, "/films/MOVIE.EVO");
    EXPECT_EQ(state.options.eXPLfile, "VPLST000.XPL");
    EXPECT_EQ(state.names.XPLname, "VPLST000.XPL");
}

// Choosing the playlist second moves EVOdir to the sibling HVDVD_TS folder, while the EVO name and
// the option text stay as chosen.
TEST(SourceSelection, ThePlaylistInTheDiscLayoutGivesTheEvoFolder) {
    ProgramState state;
    chooseEvo(state, "/other/MOVIE.EVO");
    chooseXpl(state, "/media/disc/ADV_OBJ/VPLST000.XPL");
    EXPECT_EQ(state.names.EVOdir, "/media/disc/HVDVD_TS/");
    EXPECT_EQ(state.names.XPLdir, "/media/disc/ADV_OBJ/");
    EXPECT_EQ(state.names.XPLname, "VPLST000.XPL");
    EXPECT_EQ(state.names.EVOname, "MOVIE.EVO") << "the chosen source is kept";
    EXPECT_EQ(state.options.eEVOfile, "/other/MOVIE.EVO");
}

TEST(SourceSelection, EmptyAndShortNames) {
    ProgramState state;
    chooseEvo(state, "");
    EXPECT_EQ(state.names.EVObase, "");
    // The base drops the last four characters of the name, so ".EVO" leaves nothing and "A.EVO"
    // leaves "A".
    chooseEvo(state, "/x/.EVO");
    EXPECT_EQ(state.names.EVObase, "") << "four characters or fewer leave no base";
    chooseEvo(state, "/x/A.EVO");
    EXPECT_EQ(state.names.EVObase, "A");
    chooseXpl(state, "");
    EXPECT_EQ(state.names.XPLname, "");
}

#ifdef _WIN32
// A backslash, a slash, a UNC share or a drive letter can each end the folder. For
// "D:FEATURE_1.EVO" the folder is just "D:" with no ADV_OBJ sibling, so the playlist folder and
// name stay empty and the edit holds the bare name.
TEST(SourceSelection, WindowsPathsSplitAtEitherSeparatorAndTheDrive) {
    struct Case {
        const char* path;
        Names names;
    };
    const Case cases[] = {
        {"D:\\HVDVD_TS\\FEATURE_1.EVO",
         {"D:\\HVDVD_TS\\", "FEATURE_1.EVO", "FEATURE_1", "D:\\ADV_OBJ\\", "VPLST000.XPL",
          "D:\\ADV_OBJ\\VPLST000.XPL"}},
        {"E:/disc/HVDVD_TS/FEATURE_1.EVO",
         {"E:/disc/HVDVD_TS/", "FEATURE_1.EVO", "FEATURE_1", "E:/disc/ADV_OBJ/", "VPLST000.XPL",
          "E:/disc/ADV_OBJ/VPLST000.XPL"}},
        {"\\\\server\\disc\\HVDVD_TS\\FEATURE_1.EVO",
         {"\\\\server\\disc\\HVDVD_TS\\", "FEATURE_1.EVO", "FEATURE_1",
          "\\\\server\\disc\\ADV_OBJ\\", "VPLST000.XPL",
          "\\\\server\\disc\\ADV_OBJ\\VPLST000.XPL"}},
        {"D:FEATURE_1.EVO", {"D:", "FEATURE_1.EVO", "FEATURE_1", "", "", "VPLST000.XPL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ProgramState state;
        chooseEvo(state, c.path);
        expectNames(state, c.names);
    }
    ProgramState state;
    chooseXpl(state, "E:\\disc\\ADV_OBJ\\VPLST000.XPL");
    EXPECT_EQ(state.names.EVOdir, "E:\\disc\\HVDVD_TS\\");
    EXPECT_EQ(state.names.XPLdir, "E:\\disc\\ADV_OBJ\\");
}
#endif

}  // namespace
}  // namespace tarnwick
