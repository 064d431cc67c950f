/*
 * Keeps the source and playlist names in step with the paths that the user typed. EVOadj splits
 * the source path into name, base and folder. When the source lies in a folder ending in HVDVD_TS,
 * it aims the playlist at VPLST000.XPL in the sibling ADV_OBJ folder. XPLadj works the other way,
 * from a playlist in ADV_OBJ back to the HVDVD_TS folder.
 */
#include "engine/source_selection.h"

#include <string>

#include "engine/paths.h"
#include "engine/program_state.h"

namespace tarnwick {

namespace {

const std::string kPlaylistName = "VPLST000.XPL";

std::string folder(const char* name) {
    return std::string(name) + kPathSeparator;
}

}  // namespace

void EVOadj(ProgramState& state) {
    const std::string& path = state.options.eEVOfile;
    SourceNames& names = state.names;
    // "Read EVO" is enabled only when a source path was given.
    state.buttons.bCheck = !path.empty();
    names.EVOname = fileNamePart(path);
    // The last four characters are dropped: "FEATURE_1.EVO" becomes "FEATURE_1". A name of four
    // characters or fewer gives an empty base.
    names.EVObase = names.EVOname.size() > 4 ? names.EVOname.substr(0, names.EVOname.size() - 4)
                                             : std::string();
    names.EVOdir = folderPart(path);
    // Outside a disc layout only the bare playlist name is set, and XPLname keeps whatever value
    // it had before.
    state.options.eXPLfile = kPlaylistName;
    // Case-sensitive, as the disc layout names its folders.
    const std::string videoFolder = folder("HVDVD_TS");
    // The folder must end in the separator-terminated HVDVD_TS folder, so a folder that merely
    // ends in that name without the separator does not match.
    if (endsWith(names.EVOdir, videoFolder)) {
        names.XPLdir =
            names.EVOdir.substr(0, names.EVOdir.size() - videoFolder.size()) + folder("ADV_OBJ");
        names.XPLname = kPlaylistName;
        state.options.eXPLfile = names.XPLdir + names.XPLname;
    }
    state.buttons.bReadXPL = !names.XPLname.empty();
}

void XPLadj(ProgramState& state) {
    const std::string& path = state.options.eXPLfile;
    SourceNames& names = state.names;
    names.XPLname = fileNamePart(path);
    names.XPLdir = folderPart(path);
    state.buttons.bReadXPL = !names.XPLname.empty();
    const std::string playlistFolder = folder("ADV_OBJ");
    // Only EVOdir is derived here; EVOname and bCheck are left unchanged.
    if (endsWith(names.XPLdir, playlistFolder)) {
        names.EVOdir = names.XPLdir.substr(0, names.XPLdir.size() - playlistFolder.size()) +
                       folder("HVDVD_TS");
    }
}

}  // namespace tarnwick
