/*
 * Writes a Matroska file straight from the demux pass, with no elementary files in between. runMkv
 * first checks the output names. The SequencePass then creates the lock and the MatroskaMuxer just
 * before the first input file. During the pass, demux hands each taken stream's chunks through
 * outputs.everyStream to the muxer. After the pass, the title's chapters are set and the file is
 * finished. Tracks are planned up front from the boxes and labelled through the same muxInputsFor
 * the mkvmerge job uses. mkvCommand runs over the source and its continuation; mkvFiles runs over
 * a list of clip files.
 */
#include "commands/mkv_command.h"

#include <memory>

#include "base/file_io.h"
#include "base/host.h"
#include "base/output_guard.h"
#include "base/paths.h"
#include "commands/continuation.h"
#include "commands/demux_command.h"
#include "commands/demux_pass.h"
#include "commands/program_state.h"
#include "commands/source_sequence.h"
#include "framing/matroska_muxer.h"
#include "mux/chapter_xml.h"
#include "ps/codings.h"

namespace tarnwick {

namespace {

using framing::MatroskaMuxer;
using framing::SourceStream;

// For an unknown code, video falls back to MPEG-2 and audio to Dolby Digital. For subpictures only
// the kind is set.
framing::StreamCoding framingCoding(StreamKind kind, StreamCode code) {
    framing::StreamCoding coding;
    coding.kind = kind;
    if (kind == StreamKind::Video) {
        coding.video = videoCodingOf(code).value_or(VideoCoding::Mpeg2);
    } else if (kind == StreamKind::Audio) {
        coding.audio = audioCodingOf(code).value_or(AudioCoding::DolbyDigital);
    }
    return coding;
}

// The streams Read EVO found that the file takes, in the order of their
// boxes, each labelled as the mkvmerge job would label its file.
std::vector<MatroskaMuxer::PlannedTrack> plannedTracks(const ProgramState& state,
                                                       const MkvChoices& choices,
                                                       const std::optional<JobTitle>& title) {
    std::vector<DemuxedOutput> outputs;
    forEachSlot(kOutputSlots, [&](StreamKind kind, int slot) {
        const StreamCode code = state.streams.codes.at(kind, slot);
        const StreamBox& box = state.boxes.at(kind, slot);
        // A slot is skipped when its box is disabled, when it holds no stream (a code at or below
        // kNoStream), or when a set `takes` filter rejects it. With `takes` unset, every enabled
        // slot with a stream is planned.
        if (!box.enabled || code <= kNoStream || (choices.takes && !choices.takes(kind, slot))) {
            return;
        }
        DemuxedOutput output;
        output.kind = kind;
        output.slot = slot;
        output.code = code;
        output.caption = box.caption;
        // What the file holds is what files for a muxer hold.
        output.form = kind == StreamKind::Subpicture ? OutputForm::Pgs
                      : kind == StreamKind::Audio && audioCodingOf(code) == AudioCoding::Lpcm
                          ? OutputForm::Wav
                          : OutputForm::Elementary;
        outputs.push_back(output);
    });
    // muxInputsFor returns one input per output in the same order, so inputs[n] labels outputs[n]
    // in the loop below.
    const std::vector<MuxInput> inputs = muxInputsFor(state, outputs, title);
    const std::vector<bool> defaults = defaultTrackFlags(inputs);
    std::vector<MatroskaMuxer::PlannedTrack> planned;
    for (std::size_t n = 0; n < outputs.size(); ++n) {
        const DemuxedOutput& output = outputs[n];
        planned.push_back({{output.kind, output.code, framingCoding(output.kind, output.code)},
                           {inputs[n].language, inputs[n].name, defaults[n]}});
    }
    return planned;
}

std::vector<matroska::Chapter> chaptersOf(const std::optional<JobTitle>& title) {
    std::vector<matroska::Chapter> chapters;
    if (!title) {
        return chapters;
    }
    for (const ChapterMark& mark : titleChapters(title->title).marks) {
        // Chapter starts go from milliseconds to nanoseconds: a mark at 90'000 ms becomes
        // 90'000'000'000.
        chapters.push_back({mark.startMs * 1'000'000, mark.name, title->chapterLanguage});
    }
    return chapters;
}

// The work after the start that both commands share: the file named by the
// choices or after `prefix`, refused when it is an input or another output.
void runMkv(ProgramState& state, Host& host, const std::string& prefix,
            const SourceSequence& sources, OutputGuard& guard, const MkvChoices& choices) {
    // With an empty path and the prefix "movie", the file is movie.mkv.
    const std::string path = choices.path.empty() ? prefix + ".mkv" : choices.path;
    for (const std::string& input : choices.moreInputs) {
        guard.addInput(input);
    }
    // The MKV, the output lock file and any later outputs are checked in one call. A clash with an
    // input or another output stops the run before the lock or the muxer exists.
    std::vector<std::string> names = {path, outputLockFile(prefix)};
    names.insert(names.end(), choices.laterOutputs.begin(), choices.laterOutputs.end());
    guard.checkNames(names);
    // Lists left by an earlier command are cleared, so this run records only its own files.
    state.demuxedOutputs.clear();
    state.filesWritten.clear();
    state.filesRead.clear();

    // An explicit title wins. Otherwise the playlist title of the source is looked up, and that
    // may be nullopt, leaving the file without title or chapters.
    const std::optional<JobTitle> title =
        choices.title ? choices.title : playlistTitleOfSource(state, host);
    std::unique_ptr<OutputLock> lock;
    std::unique_ptr<MatroskaMuxer> muxer;
    OutputFiles outputs;
    // `muxer` is captured by reference and only created in beforeFirstPass, so chunks can arrive
    // only once the pass has begun. Chunks of streams that `takes` rejects are dropped here,
    // matching the planned tracks.
    outputs.everyStream = [&](StreamKind kind, int slot, const PayloadChunk& chunk,
                              std::span<const std::uint8_t> data) {
        if (choices.takes && !choices.takes(kind, slot)) {
            return;
        }
        framing::StreamCoding coding;
        coding.kind = kind;
        coding.video = chunk.videoCoding;
        coding.audio = chunk.audioCoding;
        coding.mpegAudio = chunk.kind == PayloadKind::MpegAudio;
        muxer->addChunk({kind, chunk.packetStream, coding}, chunk, data);
    };

    SequencePass pass;
    pass.openingName = fileNamePart(sources.files.front());
    pass.activity = [](const std::string& name, std::size_t) { return "Muxing " + name; };
    // The lock, the muxer and its output file come into being only here, after the name checks
    // have passed.
    pass.beforeFirstPass = [&]() {
        lock = lockOutputs(prefix);
        matroska::SegmentInfo info;
        if (title) {
            info.title = title->title.displayName;
        }
        muxer = std::make_unique<MatroskaMuxer>(
            guard.create(path), info, plannedTracks(state, choices, title),
            [&host](const std::string& text) { host.warn(text); });
        host.log("Creating " + path);
        state.filesWritten.push_back(path);
    };
    std::size_t filesPassed = 0;
    // Each file after the first tells the muxer that a new source begins before its chunks arrive.
    // `filesPassed` counts the files handed over so far.
    pass.pass = [&](InputFile& file) {
        if (filesPassed++ > 0) {
            muxer->startSource();
        }
        demux(state, host, PassMode::Demux, file, &outputs);
    };
    runPassOverSequence(state, host, sources, pass);
    // Chapters are handed over after every chunk and before finish().
    muxer->setChapters(chaptersOf(title));
    muxer->finish();
    // A cancel still goes through finish() above, so the file is closed before the stop is both
    // logged and warned.
    if (state.CancelRequested) {
        const std::string line =
            "Stopped before the end: " + path + " holds what was read, and is whole.";
        host.log(line);
        host.warn(line);
    }
    finishCommand(host);
    host.sessionChanged();
}

// Shared start of both commands. Frame counts are cleared so that this pass counts its pictures
// afresh.
void startMkv(ProgramState& state, Host& host) {
    host.workStarted();
    host.sessionChanged();
    state.streams.clearFrameCounts();
}

}  // namespace

MkvChoices tickedStreams(const ProgramState& state) {
    MkvChoices choices;
    // The lambda holds `state` by reference, so the choices must not outlive it. Slots outside
    // kOutputSlots are never taken.
    choices.takes = [&state](StreamKind kind, int slot) {
        return kOutputSlots.holds(kind, slot) && state.boxes.at(kind, slot).checked;
    };
    return choices;
}

void mkvCommand(ProgramState& state, Host& host, const MkvChoices& choices) {
    startMkv(state, host);
    // Named as Demux names its files: before the continuation marks the name.
    const std::string prefix = outputPrefix(state);
    const Continuation continuation = startContinuation(state);
    OutputGuard guard = guardOfInputs("mkv", state, continuation);
    runMkv(state, host, prefix, sourceAndContinuation(state, continuation, host), guard, choices);
}

void mkvFiles(ProgramState& state, Host& host, const std::vector<std::string>& files,
              const std::string& prefix, const MkvChoices& choices) {
    SourceSequence sources = clipSequence(state, files, "mkv");
    startMkv(state, host);
    // Unlike mkvCommand, the guard starts empty and every clip file is added as an input, so the
    // MKV cannot be one of them.
    OutputGuard guard("mkv");
    for (const std::string& file : files) {
        guard.addInput(file);
    }
    runMkv(state, host, prefix, sources, guard, choices);
}

}  // namespace tarnwick
