#include "cli/session.h"

#include <exception>
#include <memory>

#include "cli/console_host.h"
#include "cli/playlist_output.h"
#include "engine/errors.h"
#include "engine/program_state.h"
#include "engine/read_evo.h"
#include "engine/source_selection.h"
#include "output/demux_command.h"
#include "output/rebuild_command.h"
#include "playlist/read_xpl.h"

namespace tarnwick::cli {

namespace {

void applyOptions(const Arguments& arguments, ProgramState& state) {
    Options& options = state.options;
    options.cbContinue = !arguments.noContinue;
    options.cbFastCheck = !arguments.full;
    options.cbCountFr = !arguments.noCountFrames;
    options.cbDetails = !arguments.noDetails;
    if (arguments.outputFolder) {
        options.eWorkdir = *arguments.outputFolder;
    }
    if (arguments.extensions) {
        options.eVideoExt = (*arguments.extensions)[0];
        options.eAudioExt = (*arguments.extensions)[1];
        options.eSubExt = (*arguments.extensions)[2];
    }
    options.eEVOfile = arguments.source;
    EVOadj(state);
}

StreamBox& boxFor(ProgramState& state, const BoxName& name) {
    switch (name.family) {
        case 'v':
            return state.boxes.video[name.slot];
        case 'a':
            return state.boxes.audio[name.slot];
        default:
            return state.boxes.subpicture[name.slot];
    }
}

// Ticks exactly the listed boxes, as a user would; only boxes that Read EVO
// enabled can be ticked.
void tickOnly(ProgramState& state, const std::vector<BoxName>& names) {
    for (auto& box : state.boxes.video)
        box.checked = false;
    for (auto& box : state.boxes.audio)
        box.checked = false;
    for (auto& box : state.boxes.subpicture)
        box.checked = false;
    for (const BoxName& name : names) {
        StreamBox& box = boxFor(state, name);
        if (!box.enabled) {
            const char* kind = name.family == 'v'   ? "video"
                               : name.family == 'a' ? "audio"
                                                    : "subpicture";
            throw CommandError("No " + std::string(kind) + " stream " + std::to_string(name.slot) +
                               " was found in \"" + state.options.eEVOfile + "\"");
        }
        box.checked = true;
    }
    cbVideoClick(state);
}

// Chooses the playlist as the window does: eXPLfile, then XPLadj.
void readPlaylist(ProgramState& state, Host& host, const std::string& playlist) {
    state.options.eXPLfile = playlist;
    XPLadj(state);
    readXplCommand(state, host);
}

int interruptedOr(int status) {
    return interruptRequested ? kExitInterrupted : status;
}

}  // namespace

int runSession(const Arguments& arguments, std::FILE* out, std::FILE* err) {
    auto state = std::make_unique<ProgramState>();
    ConsoleHost host(*state, out, err);
    try {
        applyOptions(arguments, *state);
        if (arguments.command == "xpl") {
            readPlaylist(*state, host, *arguments.playlist);
            printPlaylist(state->playlist, arguments.showTags, arguments.showTree, out);
            return kExitOk;
        }
        readEvoCommand(*state, host);
        if (arguments.command == "read" || interruptRequested) {
            return interruptedOr(kExitOk);
        }
        if (arguments.playlist) {
            readPlaylist(*state, host, *arguments.playlist);
        }
        if (arguments.streams) {
            tickOnly(*state, *arguments.streams);
        }
        if (arguments.command == "rebuild") {
            rebuildCommand(*state, host);
            return interruptedOr(kExitOk);
        }
        if (!state->buttons.bDemux) {
            std::fprintf(err, "Nothing to demux: no stream is chosen.\n");
            return kExitError;
        }
        demuxCommand(*state, host);
        return interruptedOr(kExitOk);
    } catch (const CommandError& error) {
        std::fprintf(err, "%s\n", error.what());
        return interruptedOr(kExitError);
    } catch (const std::exception& error) {
        std::fprintf(err, "%s\n", error.what());
        return kExitError;
    }
}

}  // namespace tarnwick::cli
