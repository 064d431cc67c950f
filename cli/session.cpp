#include "cli/session.h"

#include <cerrno>
#include <exception>
#include <memory>

#include "cli/console_host.h"
#include "cli/playlist_output.h"
#include "cli/process_setup.h"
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

// A run that a signal stopped says so in its exit status, whatever it did.
int stoppedOr(int status) {
    return stopSignal != 0 ? stoppedExitStatus(stopSignal) : status;
}

}  // namespace

int runSession(const Arguments& arguments, std::FILE* out, std::FILE* err) {
    auto state = std::make_unique<ProgramState>();
    ConsoleHost host(*state, out, err);
    try {
        applyOptions(arguments, *state);
        if (arguments.command == "xpl") {
            readPlaylist(*state, host, *arguments.playlist);
            errno = 0;
            printPlaylist(state->playlist, arguments.showTags, arguments.showTree, out);
            requireWritten(out);
            return stoppedOr(kExitOk);
        }
        readEvoCommand(*state, host);
        if (arguments.command == "read" || stopSignal != 0) {
            return stoppedOr(kExitOk);
        }
        if (arguments.playlist) {
            readPlaylist(*state, host, *arguments.playlist);
            if (stopSignal != 0) {
                return stoppedOr(kExitOk);
            }
        }
        if (arguments.streams) {
            tickOnly(*state, *arguments.streams);
        }
        if (arguments.command == "rebuild") {
            rebuildCommand(*state, host);
            return stoppedOr(kExitOk);
        }
        if (!state->buttons.bDemux) {
            std::fprintf(err, "Nothing to demux: no stream is chosen.\n");
            return kExitError;
        }
        demuxCommand(*state, host);
        return stoppedOr(kExitOk);
    } catch (const CommandError& error) {
        std::fprintf(err, "%s\n", error.what());
        return stoppedOr(kExitError);
    } catch (const std::exception& error) {
        std::fprintf(err, "%s\n", error.what());
        return kExitError;
    }
}

}  // namespace tarnwick::cli
