/*
 * Derives the source's and playlist's names and folders from the chosen paths. It also links a
 * disc's HVDVD_TS and ADV_OBJ folders, one to the other. EVOadj first points eXPLfile at the bare
 * playlist name, then at the full path in the sibling folder when there is one. XPLadj changes
 * only EVOdir.
 */
#include "commands/source_selection.h"

#include <string>
#include <string_view>

#include "base/paths.h"
#include "commands/program_state.h"

namespace tarnwick {

namespace {

const std::string kPlaylistName = "VPLST000.XPL";

// When `dir` is a disc's `from` folder (with its trailing separator), the
// sibling folder `to`, ending in the separator that `dir` used; else "".
// Case-sensitive, as the disc layout names its folders.
std::string siblingFolder(const std::string& dir, std::string_view from, std::string_view to) {
    // Without a trailing separator no sibling is derived; an empty dir also gives "".
    if (dir.empty() || !isPathSeparator(dir.back())) {
        return {};
    }
    const std::string_view folder = std::string_view(dir).substr(0, dir.size() - 1);
    if (!endsWith(folder, from)) {
        return {};
    }
    // Example: "D:\HVDVD_TS\" gives the folder "D:\HVDVD_TS", which becomes "D:\ADV_OBJ\".
    return std::string(folder.substr(0, folder.size() - from.size())) + std::string(to) +
           dir.back();
}

}  // namespace

void EVOadj(ProgramState& state) {
    const std::string& path = state.options.eEVOfile;
    SourceNames& names = state.names;
    names.EVOname = fileNamePart(path);
    names.EVObase = sourceBase(names);
    names.EVOdir = folderPart(path);
    // Without a sibling, XPLdir and XPLname keep their earlier values.
    state.options.eXPLfile = kPlaylistName;
    const std::string playlistFolder = siblingFolder(names.EVOdir, "HVDVD_TS", "ADV_OBJ");
    if (!playlistFolder.empty()) {
        names.XPLdir = playlistFolder;
        names.XPLname = kPlaylistName;
        state.options.eXPLfile = names.XPLdir + names.XPLname;
    }
}

void XPLadj(ProgramState& state) {
    const std::string& path = state.options.eXPLfile;
    SourceNames& names = state.names;
    names.XPLname = fileNamePart(path);
    names.XPLdir = folderPart(path);
    const std::string videoFolder = siblingFolder(names.XPLdir, "ADV_OBJ", "HVDVD_TS");
    if (!videoFolder.empty()) {
        names.EVOdir = videoFolder;
    }
}

std::string sourceBase(const SourceNames& names) {
    const std::string& name = names.EVOname;
    // Drops the last four characters, so "FEATURE_1.EVO" gives "FEATURE_1"; a name of four
    // characters or fewer gives "".
    return name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
}

}  // namespace tarnwick
