#include "output/demux_command.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "engine/continuation.h"
#include "engine/demux_pass.h"
#include "engine/errors.h"
#include "engine/file_io.h"
#include "engine/frame_count_report.h"
#include "engine/host.h"
#include "engine/output_files.h"
#include "engine/paths.h"
#include "engine/program_state.h"

namespace tarnwick {

namespace {

// Captions come from the stream names or from the playlist; a caption (or an
// extension) that holds a folder break would name a file in another folder,
// so such a file cannot be created.
std::unique_ptr<OutputFile> createOutput(const std::string& prefix, const StreamBox& box,
                                         const std::string& extension, Host& host) {
    const std::string tail = box.caption + "." + extension;
    const std::string name = prefix + "." + tail;
    for (char c : tail) {
        if (isFolderBreak(c)) {
            throw CommandError("Cannot create file \"" + name + "\". " + std::strerror(EINVAL));
        }
    }
    auto file = std::make_unique<OutputFile>(name);
    host.log("Creating " + name);
    return file;
}

template <std::size_t N, std::size_t M>
void createTicked(std::array<std::unique_ptr<OutputFile>, N>& files,
                  const std::array<StreamBox, M>& boxes, const std::string& prefix,
                  const std::string& extension, Host& host) {
    for (std::size_t slot = 0; slot < N; ++slot) {
        if (boxes[slot].checked) {
            files[slot] = createOutput(prefix, boxes[slot], extension, host);
        }
    }
}

}  // namespace

std::string outputPrefix(const ProgramState& state) {
    const std::string& folder = state.options.eWorkdir;
    if (folder.empty()) {
        return state.names.EVObase;
    }
    const bool hasBreak = isFolderBreak(folder.back());
    return folder + (hasBreak ? "" : std::string(1, kPathSeparator)) + state.names.EVObase;
}

void demuxCommand(ProgramState& state, Host& host) {
    state.buttons.bDemux = false;
    host.showPage(0);
    host.modelChanged();
    const std::string prefix = outputPrefix(state);
    state.streams.FrameCounts = {0, 0};
    const Continuation continuation = startContinuation(state);

    host.log("Opening file " + state.names.EVOname);
    host.slog("Opening", kActivityPanel);
    auto source = std::make_unique<InputFile>(state.options.eEVOfile);
    host.log("File size: " + std::to_string(source->size() / 1048576) + " Mbytes.");

    OutputFiles outputs;
    createTicked(outputs.video, state.boxes.video, prefix, state.options.eVideoExt, host);
    createTicked(outputs.audio, state.boxes.audio, prefix, state.options.eAudioExt, host);
    createTicked(outputs.subpicture, state.boxes.subpicture, prefix, state.options.eSubExt, host);

    host.slog("Demuxing " + fileNamePart(source->path()), kActivityPanel);
    demux(state, host, PassMode::Demux, *source, &outputs);
    if (continueIntoSecondFile(state, continuation)) {
        source.reset();
        source = std::make_unique<InputFile>(continuation.secondFile);
        const std::string name = fileNamePart(continuation.secondFile);
        host.log("Continue on " + name);
        host.slog("Demuxing " + name, kActivityPanel);
        demux(state, host, PassMode::Demux, *source, &outputs);
    }
    source.reset();
    outputs.closeAll();

    finishCommand(host);
    logFrameCounts(host, state.streams.FrameCounts, 23.976);
    state.buttons.bDemux = true;
    host.modelChanged();
}

}  // namespace tarnwick
