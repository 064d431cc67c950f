/*
 * Runs the demux command. It names one output per ticked box and has the guard check all the names
 * before anything is created. It then opens the input, creates the outputs and runs the demux pass
 * over the input and, when continueIntoSecondFile allows, over a second file into the same
 * outputs. Outputs are closed only after the last input is released. The demux button is turned
 * off for the run and back on after the frame counts are logged.
 */
#include "output/demux_command.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/continuation.h"
#include "engine/demux_pass.h"
#include "engine/errors.h"
#include "engine/file_io.h"
#include "engine/frame_count_report.h"
#include "engine/host.h"
#include "engine/output_files.h"
#include "engine/output_guard.h"
#include "engine/paths.h"
#include "engine/program_state.h"

namespace tarnwick {

namespace {

// The file of one ticked box, named before anything is created.
struct PlannedOutput {
    // Points into a slot of the OutputFiles that createOutput fills, so the plan must not outlive
    // those outputs.
    std::unique_ptr<StreamSink>* file;
    bool subpictureRecords;
    std::string tail;  // the box's caption and extension
    std::string name;
};

// Indexes `boxes` by file slot up to N, so `boxes` must hold at least N entries.
template <std::size_t N, std::size_t M>
void planTicked(std::vector<PlannedOutput>& plan, std::array<std::unique_ptr<StreamSink>, N>& files,
                const std::array<StreamBox, M>& boxes, const std::string& prefix,
                const std::string& extension, bool subpictureRecords) {
    for (std::size_t slot = 0; slot < N; ++slot) {
        if (boxes[slot].checked) {
            // Caption "Audio 1", extension "ac3" and prefix "out\MOVIE" give the name
            // "out\MOVIE.Audio 1.ac3".
            std::string tail = boxes[slot].caption + "." + extension;
            std::string name = prefix + "." + tail;
            plan.push_back({&files[slot], subpictureRecords, std::move(tail), std::move(name)});
        }
    }
}

// Every ticked box in the order of creation: video, audio, subpicture.
std::vector<PlannedOutput> planOutputs(const ProgramState& state, OutputFiles& outputs,
                                       const std::string& prefix) {
    std::vector<PlannedOutput> plan;
    // Only the subpicture files are made with subpicture records.
    planTicked(plan, outputs.video, state.boxes.video, prefix, state.options.eVideoExt, false);
    planTicked(plan, outputs.audio, state.boxes.audio, prefix, state.options.eAudioExt, false);
    planTicked(plan, outputs.subpicture, state.boxes.subpicture, prefix, state.options.eSubExt,
               true);
    return plan;
}

// Captions come from the stream names or from the playlist; a caption (or an
// extension) that holds a folder break would name a file in another folder,
// so such a file cannot be created.
void createOutput(const PlannedOutput& output, OutputGuard& guard, Host& host) {
    // Only the tail is checked; the prefix comes from the chosen folder and may hold separators.
    for (char c : output.tail) {
        if (isFolderBreak(c)) {
            throw CommandError("Cannot create file \"" + output.name + "\". " +
                               invalidNameReason());
        }
    }
    *output.file =
        std::make_unique<RawStreamSink>(guard.create(output.name), output.subpictureRecords);
    host.log("Creating " + output.name);
}

}  // namespace

// With no folder, the base name alone is the prefix.
std::string outputPrefix(const ProgramState& state) {
    const std::string& folder = state.options.eWorkdir;
    if (folder.empty()) {
        return state.names.EVObase;
    }
    // E:\Demux and E:\Demux\ name the same files; a bare drive C: gets its
    // root, C:\.
    const bool hasSeparator = isPathSeparator(folder.back());
    // A separator is added only when the folder does not already end in one.
    return folder + (hasSeparator ? "" : std::string(1, kPathSeparator)) + state.names.EVObase;
}

// Registers the input file and, when a continuation candidate was found, its second file.
OutputGuard guardOfInputs(std::string command, const ProgramState& state,
                          const Continuation& continuation) {
    OutputGuard guard(std::move(command));
    guard.addInput(state.options.eEVOfile);
    if (continuation.candidate) {
        guard.addInput(continuation.secondFile);
    }
    return guard;
}

void demuxCommand(ProgramState& state, Host& host) {
    state.buttons.bDemux = false;
    host.showPage(0);
    host.modelChanged();
    const std::string prefix = outputPrefix(state);
    // Frame counts are reset before the passes run.
    state.streams.FrameCounts = {0, 0};
    const Continuation continuation = startContinuation(state);
    OutputFiles outputs;
    const std::vector<PlannedOutput> plan = planOutputs(state, outputs, prefix);
    OutputGuard guard = guardOfInputs("demux", state, continuation);
    std::vector<std::string> names;
    for (const PlannedOutput& output : plan) {
        names.push_back(output.name);
    }
    // Every name is checked before any output is created, so a refused name leaves no files
    // behind.
    guard.checkNames(names);

    host.log("Opening file " + state.names.EVOname);
    host.slog("Opening", kActivityPanel);
    auto source = std::make_unique<InputFile>(state.options.eEVOfile);
    // Whole mebibytes, truncated.
    host.log("File size: " + std::to_string(source->size() / 1048576) + " Mbytes.");

    // Outputs are created only after the input opened, so a missing input creates no files.
    for (const PlannedOutput& output : plan) {
        createOutput(output, guard, host);
    }

    host.slog("Demuxing " + fileNamePart(source->path()), kActivityPanel);
    demux(state, host, PassMode::Demux, *source, &outputs);
    // The second pass writes into the same outputs, so each stream goes on in the file of the
    // first pass.
    if (continueIntoSecondFile(state, continuation)) {
        // The first input is released before the second is opened.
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
    // 23.976 is the rate handed to logFrameCounts.
    logFrameCounts(host, state.streams.FrameCounts, 23.976);
    state.buttons.bDemux = true;
    host.modelChanged();
}

}  // namespace tarnwick
