/*
 * Turns the files a demux wrote into the inputs of an mkvmerge job, and lends the same labelling
 * to the Matroska command through muxInputsFor. Each DemuxedOutput gets an input kind from its
 * stream code and written form, and a name and language from the playlist title's track. From the
 * check pass's findings it gets a delay against video stream 0 and a frame rate. The title's first
 * audio track in play order is marked as the preferred default. writeDemuxMkvmergeJob leaves out
 * files that cannot become tracks, writes the job and chapters files through the output guard,
 * records and logs them, and flags which outputs went in.
 */
#include "commands/mkvmerge_job_step.h"

#include <algorithm>
#include <filesystem>

#include "base/errors.h"
#include "base/file_io.h"
#include "base/host.h"
#include "base/output_guard.h"
#include "base/paths.h"
#include "commands/program_state.h"
#include "mux/chapter_xml.h"
#include "mux/mkvmerge_job.h"
#include "mux/stream_delay.h"
#include "playlist/playlist_reader.h"
#include "ps/codings.h"

namespace tarnwick {

namespace {

// What the file holds, by the stream's code and the form it was written in;
// nullopt for what no Matroska track can be made of.
std::optional<MuxInputKind> inputKind(const DemuxedOutput& output) {
    // Video and audio go by the coding their code names. LPCM counts only when it was written as
    // WAV. Any other kind is treated as subpictures, PGS or raw according to the form.
    switch (output.kind) {
        case StreamKind::Video:
            if (const auto coding = videoCodingOf(output.code)) {
                switch (*coding) {
                    case VideoCoding::Vc1:
                        return MuxInputKind::Vc1Video;
                    case VideoCoding::Mpeg2:
                        return MuxInputKind::Mpeg2Video;
                    case VideoCoding::H264:
                        return MuxInputKind::H264Video;
                }
            }
            return std::nullopt;
        case StreamKind::Audio:
            if (const auto coding = audioCodingOf(output.code)) {
                switch (*coding) {
                    case AudioCoding::DolbyDigital:
                        return MuxInputKind::Ac3Audio;
                    case AudioCoding::DtsHd:
                        return MuxInputKind::DtsAudio;
                    case AudioCoding::DolbyDigitalPlus:
                        return MuxInputKind::Eac3Audio;
                    case AudioCoding::Mlp:
                        return MuxInputKind::TrueHdAudio;
                    case AudioCoding::Lpcm:
                        if (output.form == OutputForm::Wav) {
                            return MuxInputKind::WavAudio;
                        }
                        return std::nullopt;
                }
            }
            return std::nullopt;
        default:
            return output.form == OutputForm::Pgs ? MuxInputKind::PgsSubtitles
                                                  : MuxInputKind::RawSubpictures;
    }
}

// The track of the title that a slot's stream plays, if the title lists it.
std::optional<Track> listedTrack(const std::optional<JobTitle>& title,
                                 const DemuxedOutput& output) {
    if (!title) {
        return std::nullopt;
    }
    const std::vector<Track> tracks = listedTracks(title->title);
    // The track is matched to the output by kind and slot.
    if (const Track* track = listedTrack(tracks, output.kind, output.slot)) {
        return *track;
    }
    return std::nullopt;
}

// The title's audio tracks in the order a player numbers them ("track" 1
// first); tracks without a number after those with one, in file order.
std::vector<Track> audioTracksInPlayOrder(const Title& title) {
    std::vector<Track> audio;
    for (const Track& track : listedTracks(title)) {
        if (track.kind == TrackKind::Audio) {
            audio.push_back(track);
        }
    }
    // Unnumbered tracks sort as kPlaylistTracks + 1, behind tracks numbered up to that value, and
    // stable_sort keeps file order among equals. For example, tracks numbered 2, none, 1 come out
    // as 1, 2, none.
    std::stable_sort(audio.begin(), audio.end(), [](const Track& a, const Track& b) {
        const int first = a.track > 0 ? a.track : kPlaylistTracks + 1;
        const int second = b.track > 0 ? b.track : kPlaylistTracks + 1;
        return first < second;
    });
    return audio;
}

// Marks the input of the title's first audio track that the job holds as
// the one to play first.
void preferFirstAudioTrack(const Title& title, const std::vector<DemuxedOutput*>& outputs,
                           std::vector<MuxInput>& inputs) {
    // Stops at the first track in play order whose slot has an audio output here. `outputs` and
    // `inputs` are index-aligned. If no track matches, no input is marked.
    for (const Track& track : audioTracksInPlayOrder(title)) {
        for (std::size_t n = 0; n < outputs.size(); ++n) {
            if (outputs[n]->kind == StreamKind::Audio && outputs[n]->slot == track.slot()) {
                inputs[n].preferredDefault = true;
                return;
            }
        }
    }
}

// Why a file cannot go into the job, or nothing when it can.
std::optional<std::string> reasonToLeaveOut(const DemuxedOutput& output) {
    if (!inputKind(output)) {
        return std::string("a Matroska file cannot hold the stream as it was written.");
    }
    // With an error_code, file_size reports a missing or unreadable file through `error` instead
    // of throwing.
    std::error_code error;
    const std::uintmax_t size =
        std::filesystem::file_size(std::filesystem::path(output.path), error);
    if (error) {
        return "it cannot be read (" + error.message() + ").";
    }
    if (size == 0) {
        return std::string("it is empty: nothing of its stream could be written.");
    }
    return std::nullopt;
}

const StreamFindings* findingsOf(const ProgramState& state, const DemuxedOutput& output) {
    const auto& slots = state.findings.perSlot;
    // Returns nullptr when the slot lies outside the findings table.
    return slots.holds(output.kind, output.slot) ? &slots.at(output.kind, output.slot) : nullptr;
}

MuxInput inputFor(const ProgramState& state, const DemuxedOutput& output, MuxInputKind kind,
                  const std::optional<JobTitle>& title) {
    MuxInput input;
    input.path = output.path;
    input.kind = kind;
    input.name = output.caption;
    if (const auto track = listedTrack(title, output)) {
        input.language = track->language;
        if (!track->description.empty()) {
            input.name = track->description;
        }
    }
    const StreamFindings* findings = findingsOf(state, output);
    // Without matching findings, the input keeps only its path, kind, name and language, with no
    // delay and no frame rate.
    if (findings == nullptr || findings->code != output.code) {
        return input;  // the check pass saw another stream in the slot
    }
    if (output.form == OutputForm::Pgs) {
        input.delayTicks = 0;  // its times already count from video stream 0
    } else if (!(output.kind == StreamKind::Video && output.slot == 0)) {
        if (const auto delay =
                streamDelay(*findings, state.findings.perSlot.at(StreamKind::Video, 0))) {
            input.delayTicks = delay->ticks;
        }
    }
    // The frame rate is set only when both the numerator and the denominator were found.
    if (findings->frameRateNumerator && findings->frameRateDenominator) {
        input.frameRate = FrameRate{*findings->frameRateNumerator, *findings->frameRateDenominator};
    }
    return input;
}

}  // namespace

std::optional<JobTitle> playlistTitleOfSource(const ProgramState& state, Host& host) {
    const std::string& path = state.options.eXPLfile;
    // With no playlist option, or no such file, there is no title and no warning.
    if (path.empty() || !regularFileExists(path)) {
        return std::nullopt;
    }
    std::string stem = fileNamePart(state.options.eEVOfile);
    // The extension is cut off: "movie.evo" gives "movie". A name without a dot makes rfind return
    // npos, and substr(0, npos) keeps the whole name.
    stem = stem.substr(0, stem.rfind('.'));
    // Only a CommandError from reading the playlist is turned into a warning; the job then goes on
    // without a title.
    try {
        const Playlist playlist = readPlaylist(path);
        if (const Title* title = titleForEvo(playlist, stem)) {
            return JobTitle{*title, playlist.defaultLanguage};
        }
    } catch (const CommandError& error) {
        host.warn(std::string("The mkvmerge job goes without the playlist: ") + error.what());
    }
    return std::nullopt;
}

std::vector<MuxInput> muxInputsFor(const ProgramState& state,
                                   const std::vector<DemuxedOutput>& outputs,
                                   const std::optional<JobTitle>& title) {
    std::vector<MuxInput> inputs;
    std::vector<DemuxedOutput*> listed;
    // The pointers in `listed` point into `copies`, which is not resized after they are taken, so
    // they stay valid. The caller's outputs are left unchanged.
    std::vector<DemuxedOutput> copies = outputs;
    for (DemuxedOutput& output : copies) {
        // Unlike the job, every output gets an input here; one with no Matroska kind falls back to
        // RawSubpictures.
        inputs.push_back(inputFor(state, output,
                                  inputKind(output).value_or(MuxInputKind::RawSubpictures), title));
        listed.push_back(&output);
    }
    if (title) {
        preferFirstAudioTrack(title->title, listed, inputs);
    }
    return inputs;
}

std::vector<std::string> mkvmergeJobFiles(const std::string& prefix) {
    return {mkvmergeJobFile(prefix), chaptersFile(prefix)};
}

void writeDemuxMkvmergeJob(ProgramState& state, Host& host, const std::string& prefix,
                           const std::optional<JobTitle>& title, OutputGuard& guard) {
    MkvmergeJob job;
    job.prefix = prefix;
    std::vector<DemuxedOutput*> listed;
    for (DemuxedOutput& output : state.demuxedOutputs) {
        // The flag is reset first, so a left-out output always ends up false.
        output.inMkvmergeJob = false;
        if (const std::optional<std::string> reason = reasonToLeaveOut(output)) {
            host.warn(output.path + " is left out of the mkvmerge job: " + *reason);
            continue;
        }
        // reasonToLeaveOut has already found an input kind for this output, so the dereference has
        // a value.
        job.inputs.push_back(inputFor(state, output, *inputKind(output), title));
        listed.push_back(&output);
    }
    if (title) {
        preferFirstAudioTrack(title->title, listed, job.inputs);
        job.title = title->title.displayName;
        job.chapters = titleChapters(title->title).marks;
        job.chapterLanguage = title->chapterLanguage;
    }
    // Both the job file and the chapters file are created through guard.create, the same guard
    // that checked the names.
    const WrittenMkvmergeJob written =
        writeMkvmergeJob(job, [&guard](const std::string& path) { return guard.create(path); });
    state.filesWritten.push_back(written.jobFile);
    if (!written.chaptersFile.empty()) {
        state.filesWritten.push_back(written.chaptersFile);
    }
    host.log("Creating " + written.jobFile);
    if (!written.chaptersFile.empty()) {
        host.log("Creating " + written.chaptersFile);
    }
    // written.leftOut holds the inputs the job writer itself refused; each is reported as a
    // subpicture file Matroska cannot hold as it is.
    for (const MuxInput& leftOut : written.leftOut) {
        host.warn(leftOut.path +
                  " is left out of the mkvmerge job: Matroska cannot hold HD DVD subpictures "
                  "as they are (demux them as PGS subtitles).");
    }
    // `listed` and job.inputs are index-aligned; an output is flagged as in the job only when
    // matroskaTakes accepts its input kind.
    for (std::size_t n = 0; n < listed.size(); ++n) {
        listed[n]->inMkvmergeJob = matroskaTakes(job.inputs[n].kind);
    }
    for (const std::string& note : written.notes) {
        host.warn(note);
    }
}

}  // namespace tarnwick
