/*
 * Finds the playlist title that a source belongs to and the clip files that play it.
 * findTitleSource reads the playlist and picks the title either by number or by the source's own
 * base name. It then builds full clip paths in the source's folder and opens each clip once before
 * returning.
 */
#include "commands/title_source.h"

#include "base/errors.h"
#include "base/file_io.h"
#include "base/paths.h"
#include "playlist/playlist_reader.h"

namespace tarnwick {

namespace {

// The source's own name without its extension: FEATURE_1 for FEATURE_1.EVO.
std::string ownBase(const std::string& source) {
    const std::string name = fileNamePart(source);
    return name.substr(0, name.size() - extensionPart(name).size());
}

}  // namespace

TitleSource findTitleSource(const std::string& source, const std::string& playlistPath,
                            std::optional<int> number) {
    TitleSource found;
    found.playlistPath = playlistPath;
    found.playlist = readPlaylist(playlistPath);
    const Title* title = nullptr;
    if (number) {
        title = titleByNumber(found.playlist, *number);
        if (title == nullptr) {
            throw CommandError("The playlist \"" + playlistPath + "\" has no title " +
                               std::to_string(*number) + ".");
        }
    } else {
        // Without a number the base name decides: FEATURE_1.EVO is looked up as FEATURE_1.
        title = titleForEvo(found.playlist, ownBase(source));
        if (title == nullptr) {
            throw CommandError("No title of the playlist \"" + playlistPath + "\" plays " +
                               fileNamePart(source) + ".");
        }
    }
    // The title is copied out of the playlist that the pointer refers into.
    found.title = *title;
    const std::string folder = folderPart(source);
    // Clip names from the playlist are joined to the folder of the given source, not to the
    // playlist's folder.
    for (const std::string& clip : clipFiles(found.title)) {
        found.files.push_back(folder + clip);
    }
    if (found.files.empty()) {
        throw CommandError("Title " + std::to_string(found.title.number) + " of the playlist \"" +
                           playlistPath + "\" names no EVO file.");
    }
    // Each file is opened and closed at once; the first one that cannot be opened throws and ends
    // the search.
    for (const std::string& file : found.files) {
        // The open error names the file and the reason.
        [[maybe_unused]] const InputFile readable(file);
    }
    return found;
}

}  // namespace tarnwick
