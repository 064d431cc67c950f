#include "commands/read_xpl.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/file_io.h"
#include "base/host.h"
#include "commands/read_evo.h"
#include "commands/source_selection.h"
#include "commands/title_tree.h"
#include "playlist/media_attributes.h"
#include "playlist/title_cut.h"

namespace tarnwick {

namespace {

// Reads the whole file block by block through the scanner, unless the face
// asks to stop, and returns the playlist's name.
std::string scanTags(ProgramState& state, Host& host, InputFile& file,
                     const XplReadSettings& settings) {
    MediaAttributeReader attributes(state.codecs);
    std::vector<std::string>& tags = state.playlist.tags;
    TagScanner scanner(
        tags, [&attributes](const std::string& line) { attributes.onTag(line); },
        settings.tagListBudget);
    const std::int64_t size = file.size();
    const auto blockSize = static_cast<std::int64_t>(
        std::clamp<std::size_t>(settings.blockSize, 1, state.ReadBuffer.size()));
    while (file.position() < size && !host.stopRequested()) {
        const std::int64_t got = readBlock(file, state.ReadBuffer.data(), blockSize);
        host.progress({file.position(), size, Progress::Unit::Bytes, std::nullopt, ""});
        scanner.feed(state.ReadBuffer.data(), static_cast<std::size_t>(got));
    }
    return attributes.playlistName();
}

}  // namespace

void readXplCommand(ProgramState& state, Host& host, const XplReadSettings& settings) {
    // The title captions the boxes of the tracks it lists; a stream it lists
    // none for keeps the caption that Read EVO gave it, which names its file
    // apart from every other box's.
    showFoundStreams(state);
    state.xplRead = {};
    host.workStarted();
    host.sessionChanged();

    auto file = std::make_unique<InputFile>(state.options.eXPLfile);
    state.xplRead.fileOpened = true;
    host.log("Open " + state.names.XPLname);
    host.log("Filesize: " + std::to_string(file->size()) + " bytes");
    // The blocks of an earlier list go back before the new list grows.
    std::vector<std::string>().swap(state.playlist.tags);
    try {
        const std::string playlistName = scanTags(state, host, *file, settings);
        file.reset();
        // The stream codes stay those of the last pass, so that "Rebuild"
        // still knows which stream each ticked box stands for.
        state.listedTracks = {};
        // The playlist names the source's own file, not the name that a
        // feature's "_2" mark gave the outputs.
        if (cutToTitle(state.playlist.tags, sourceBase(state.names))) {
            showTitle(state, playlistName, host, settings.tagListBudget);
        }
    } catch (const CommandError&) {
        // The list shows what was read, and the playlist can be read again.
        file.reset();
        host.sessionChanged();
        throw;
    }

    finishCommand(host);
    host.sessionChanged();
}

}  // namespace tarnwick
