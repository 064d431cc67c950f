#include "commands/demux_command.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/file_io.h"
#include "base/host.h"
#include "base/output_guard.h"
#include "base/paths.h"
#include "commands/continuation.h"
#include "commands/demux_pass.h"
#include "commands/frame_count_report.h"
#include "commands/mkvmerge_job_step.h"
#include "commands/output_form.h"
#include "commands/program_state.h"
#include "commands/source_sequence.h"
#include "mux/mkvmerge_job.h"
#include "ps/output_files.h"

namespace tarnwick {

namespace {

// The file of one ticked box, named before anything is created.
struct PlannedOutput {
    std::unique_ptr<StreamSink>* file;
    StreamKind kind;
    int slot;
    StreamCode code;  // the stream in the slot, as the last pass found it
    std::string caption;
    std::string tail;  // the caption and the extension
    std::string name;
};

// Every ticked box in the order of creation: video, audio, subpicture.
std::vector<PlannedOutput> planOutputs(const ProgramState& state, OutputFiles& outputs,
                                       const std::string& prefix) {
    std::vector<PlannedOutput> plan;
    outputs.files.forEach([&](StreamKind kind, int slot, std::unique_ptr<StreamSink>& file) {
        const StreamBox& box = state.boxes.at(kind, slot);
        if (!box.checked) {
            return;
        }
        const StreamCode code = state.streams.codes.at(kind, slot);
        std::string tail = box.caption + "." + outputExtension(state, kind, code);
        std::string name = prefix + "." + tail;
        plan.push_back({&file, kind, slot, code, box.caption, std::move(tail), std::move(name)});
    });
    return plan;
}

// Captions come from the stream names or from the playlist; a caption (or an
// extension) that holds a folder break would name a file in another folder,
// and one of 300 bytes no file at all. Asked of every name before any file
// is created, so that a name that cannot be made empties nothing.
void refuseUnmakeableName(const std::string& prefix, const std::string& tail, bool forMkvmergeJob) {
    const std::string name = prefix + "." + tail;
    if (const std::string refusal = fileNameRefusal(fileNamePart(prefix) + "." + tail);
        !refusal.empty()) {
        throw CommandError("Cannot create file \"" + name + "\". " + refusal);
    }
    if (forMkvmergeJob) {
        checkMkvmergePath(name);
    }
}

// The longest extension an output takes (--ext allows 5 characters).
constexpr std::size_t kLongestExtension = 5;

// Everything that can be checked of a Demux's names before the pass: every
// name makes a file (also those of streams that appear in the pass, with the
// longest extension), and none is an input or another output.
void checkDemuxNames(const ProgramState& state, const std::string& prefix,
                     const std::vector<PlannedOutput>& plan, const OutputGuard& guard,
                     const DemuxChoices& choices) {
    const bool job = state.options.cbMkvmergeJob;
    std::vector<std::string> names;
    for (const PlannedOutput& output : plan) {
        refuseUnmakeableName(prefix, output.tail, job);
        names.push_back(output.name);
    }
    for (const std::string& caption : choices.appearingCaptions) {
        refuseUnmakeableName(prefix, caption + "." + std::string(kLongestExtension, 'x'), job);
    }
    if (job) {
        for (const std::string& name : mkvmergeJobFiles(prefix)) {
            checkMkvmergePath(name);
            names.push_back(name);
        }
    }
    names.insert(names.end(), choices.laterOutputs.begin(), choices.laterOutputs.end());
    names.push_back(outputLockFile(prefix));
    guard.checkNames(names);
}

void createOutput(const PlannedOutput& output, OutputGuard& guard, ProgramState& state,
                  Host& host) {
    *output.file = makeStreamSink(state, host, output.kind, output.code, guard.create(output.name));
    state.demuxedOutputs.push_back({output.kind, output.slot, output.code, output.caption,
                                    output.name, outputForm(state, output.kind, output.code)});
    host.log("Creating " + output.name);
}

// A Demux that was stopped wrote only part of the title: a job (or one left
// from an earlier run under these names) would make an MKV that claims the
// whole of it.
void leaveOutMkvmergeJob(Host& host, const std::string& prefix) {
    for (const std::string& name : mkvmergeJobFiles(prefix)) {
        std::error_code ignored;
        std::filesystem::remove(pathFromUtf8(name), ignored);
    }
    const std::string line =
        "Stopped before the end: the files hold only what was read, and no mkvmerge job is "
        "written.";
    host.log(line);
    host.warn(line);
}

// Demux's work once its outputs are named and its inputs guarded.
void runDemux(ProgramState& state, Host& host, const std::string& prefix,
              const SourceSequence& sources, OutputGuard& guard, const DemuxChoices& choices) {
    OutputFiles outputs;
    state.demuxedOutputs.clear();
    state.filesWritten.clear();
    const std::vector<PlannedOutput> plan = planOutputs(state, outputs, prefix);
    for (const std::string& input : choices.moreInputs) {
        guard.addInput(input);
    }
    checkDemuxNames(state, prefix, plan, guard, choices);

    state.filesRead.clear();
    // Taken before anything is created or emptied, held until the job is written.
    std::unique_ptr<OutputLock> lock;
    SequencePass pass;
    pass.openingName = fileNamePart(sources.files.front());
    pass.activity = [](const std::string& name, std::size_t) { return "Demuxing " + name; };
    pass.beforeFirstPass = [&]() {
        lock = lockOutputs(prefix);
        for (const PlannedOutput& output : plan) {
            createOutput(output, guard, state, host);
        }
    };
    pass.pass = [&state, &host, &outputs](InputFile& file) {
        demux(state, host, PassMode::Demux, file, &outputs);
    };
    if (choices.captionOfAppearing) {
        outputs.createOnFirstPacket =
            [&](const AppearingStream& stream) -> std::unique_ptr<StreamSink> {
            const std::optional<std::string> caption = choices.captionOfAppearing(stream);
            if (!caption) {
                return nullptr;
            }
            std::unique_ptr<StreamSink> sink;
            std::string tail = *caption + "." + outputExtension(state, stream.kind, stream.code);
            std::string name = prefix + "." + tail;
            // The same refusals as the outputs named at the start.
            refuseUnmakeableName(prefix, tail, state.options.cbMkvmergeJob);
            guard.checkNames({name});
            createOutput({&sink, stream.kind, stream.slot, stream.code, *caption, std::move(tail),
                          std::move(name)},
                         guard, state, host);
            // The pass ticks the box; its caption names the file, as for the others.
            state.boxes.at(stream.kind, stream.slot).caption = *caption;
            return sink;
        };
    }

    runPassOverSequence(state, host, sources, pass);
    outputs.closeAll();
    if (state.options.cbMkvmergeJob) {
        if (state.CancelRequested) {
            leaveOutMkvmergeJob(host, prefix);
        } else {
            writeDemuxMkvmergeJob(
                state, host, prefix,
                choices.title ? choices.title : playlistTitleOfSource(state, host), guard);
        }
    }

    finishCommand(host);
    logFrameCounts(host, state.streams.FrameCounts, 23.976, state.streams.splitStartCodes);
    host.sessionChanged();
}

void startDemux(Host& host) {
    host.workStarted();
    host.sessionChanged();
}

}  // namespace

std::string outputPrefix(const ProgramState& state) {
    return outputPrefixFor(state, state.names.EVObase);
}

std::string outputPrefixFor(const ProgramState& state, const std::string& base) {
    const std::string& folder = state.options.eWorkdir;
    if (folder.empty()) {
        return base;
    }
    // E:\Demux and E:\Demux\ name the same files; a bare drive C: gets its
    // root, C:\.
    const bool hasSeparator = isPathSeparator(folder.back());
    return folder + (hasSeparator ? "" : std::string(1, kPathSeparator)) + base;
}

OutputGuard guardOfInputs(std::string command, const ProgramState& state,
                          const Continuation& continuation) {
    OutputGuard guard(std::move(command));
    guard.addInput(state.options.eEVOfile);
    if (continuation.candidate) {
        guard.addInput(continuation.secondFile);
    }
    // The playlist chosen is read too (by Read XPL and the mkvmerge job).
    if (!state.options.eXPLfile.empty()) {
        guard.addInput(state.options.eXPLfile);
    }
    return guard;
}

std::optional<std::string> captionEveryStream(const AppearingStream& stream) {
    return streamCaption(stream.kind, stream.code, stream.slot);
}

void demuxCommand(ProgramState& state, Host& host, const DemuxChoices& choices) {
    startDemux(host);
    const std::string prefix = outputPrefix(state);
    state.streams.clearFrameCounts();
    const Continuation continuation = startContinuation(state);
    OutputGuard guard = guardOfInputs("demux", state, continuation);
    runDemux(state, host, prefix, sourceAndContinuation(state, continuation, host), guard, choices);
}

void demuxFiles(ProgramState& state, Host& host, const std::vector<std::string>& files,
                const std::string& prefix, const DemuxChoices& choices) {
    SourceSequence sources = clipSequence(state, files, "Demux");
    startDemux(host);
    state.streams.clearFrameCounts();
    OutputGuard guard("demux");
    for (const std::string& file : files) {
        guard.addInput(file);
    }
    runDemux(state, host, prefix, sources, guard, choices);
}

}  // namespace tarnwick
