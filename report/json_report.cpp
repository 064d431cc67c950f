/*
 * Builds the JSON report from the program state. collectSlots merges each slot's findings with the
 * last pass's codes into one list of streams. buildReport writes one object per stream: its code,
 * caption, first PTS, delay after video slot 0, header findings, frame count, track label and,
 * after a demux, its output file. titleJson adds the playlist title's clips, tracks and chapters,
 * and marks which tracks were found in the files. ordered_json keeps keys in the order they are
 * set.
 */
#include "report/json_report.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

#include "base/text_format.h"
#include "commands/program_state.h"
#include "commands/title_source.h"
#include "mux/stream_delay.h"
#include "ps/codings.h"

namespace tarnwick {

namespace {

using Json = nlohmann::ordered_json;

// Every kind other than video and audio is reported as "subpicture".
const char* kindName(StreamKind kind) {
    switch (kind) {
        case StreamKind::Video:
            return "video";
        case StreamKind::Audio:
            return "audio";
        default:
            return "subpicture";
    }
}

// The coding by its usual name; the box captions spell some differently.
std::string codecName(StreamKind kind, StreamCode code) {
    // With no coding entry the fallback is the kind's name, capitalized only for subpictures: an
    // unknown audio code gives "audio".
    if (const CodingEntry* coding = codingOf(kind, code)) {
        return std::string(coding->usualName);
    }
    return kind == StreamKind::Subpicture ? "Subpicture" : kindName(kind);
}

// Milliseconds to the microsecond: enough for any time stamp, short to read.
double roundedMs(double ms) {
    // Rounds to three decimals: 41708.3333 ms becomes 41708.333.
    return std::round(ms * 1000.0) / 1000.0;
}

// A time whose text could not be turned into milliseconds is reported as null, while its text is
// still written beside it.
Json msOrNull(const PlaylistTime& time) {
    return time.ms ? Json(*time.ms) : Json(nullptr);
}

// A stream as its slot knows it: its code (from the findings of the passes,
// else from the table of the last pass) and what was learnt of it.
struct SlotStream {
    StreamKind kind;
    int slot;
    StreamCode code;
    const StreamFindings* findings;
};

// The streams of every slot, in slot order and video first: each as the
// findings show it, or as the codes do where the findings have none.
std::vector<SlotStream> collectSlots(const ProgramState& state) {
    std::vector<SlotStream> streams;
    // The findings' code wins over the table's. A slot with neither is skipped.
    state.findings.perSlot.forEach([&](StreamKind kind, int slot, const StreamFindings& found) {
        const StreamCode code =
            found.code != kNoStream ? found.code : state.streams.codes.at(kind, slot);
        if (code != kNoStream) {
            // The findings are attached only when their own code was the one chosen; a stream
            // known only from the table gets no findings.
            streams.push_back({kind, slot, code, found.code == code ? &found : nullptr});
        }
    });
    return streams;
}

// Each key is written only when its value is present; the frame rate needs both numerator and
// denominator.
void addFindings(Json& out, const StreamFindings& found) {
    if (found.width)
        out["width"] = *found.width;
    if (found.height)
        out["height"] = *found.height;
    if (found.frameRateNumerator && found.frameRateDenominator) {
        out["frame_rate"] = {{"numerator", *found.frameRateNumerator},
                             {"denominator", *found.frameRateDenominator}};
    }
    if (found.aspectRatio)
        out["aspect_ratio"] = *found.aspectRatio;
    if (found.profile)
        out["profile"] = *found.profile;
    if (found.level)
        out["level"] = *found.level;
    if (found.progressive)
        out["progressive"] = *found.progressive;
    if (found.samplingRate)
        out["sampling_rate"] = *found.samplingRate;
    if (found.channelMode)
        out["channel_mode"] = *found.channelMode;
    if (found.lfe)
        out["lfe"] = *found.lfe;
    if (found.bitRate)
        out["bit_rate"] = *found.bitRate;
}

// Frames of a video slot and how long they play: at the stream's own rate
// when its headers named one, else at 24000/1001 as Read EVO counts.
void addFrameCount(Json& out, FrameCount frames, const StreamFindings* found) {
    // A slot with no positive count gets neither "frames" nor "duration_ms".
    if (frames <= 0) {
        return;
    }
    double numerator = 24000;
    double denominator = 1001;
    // A zero or negative rate part falls back to the default, which keeps the division below from
    // using it; 1000 frames at 24000/1001 give 1000*1000*1001/24000 = 41708.333 ms.
    if (found != nullptr && found->frameRateNumerator && found->frameRateDenominator &&
        *found->frameRateNumerator > 0 && *found->frameRateDenominator > 0) {
        numerator = *found->frameRateNumerator;
        denominator = *found->frameRateDenominator;
    }
    out["frames"] = frames;
    out["duration_ms"] = roundedMs(static_cast<double>(frames) * 1000.0 * denominator / numerator);
}

void addTrack(Json& out, const Track& track) {
    out["label"] = track.label();
    // An empty language becomes null rather than an empty string.
    out["language"] = track.language.empty() ? Json(nullptr) : Json(track.language);
    out["description"] = track.description;
}

Json titleJson(const TitleSource& source, const std::vector<SlotStream>& streams) {
    const Title& title = source.title;
    Json out;
    out["playlist"] = source.playlistPath;
    out["number"] = title.number;
    out["id"] = title.id;
    out["display_name"] = title.displayName;
    out["duration"] = title.titleDuration.text;
    out["duration_ms"] = msOrNull(title.titleDuration);
    out["clips"] = Json::array();
    // Files are matched to clips in order, and the index advances only for clips that have an EVO
    // name. A clip without a name, or one past the end of the file list, gets a null path.
    std::size_t file = 0;
    for (const Clip& clip : title.clips) {
        Json entry;
        entry["evo"] = clip.evoName.empty() ? Json(nullptr) : Json(clip.evoName);
        entry["path"] = !clip.evoName.empty() && file < source.files.size()
                            ? Json(source.files[file++])
                            : Json(nullptr);
        entry["begin"] = clip.titleTimeBegin.text;
        entry["begin_ms"] = msOrNull(clip.titleTimeBegin);
        entry["end"] = clip.titleTimeEnd.text;
        entry["end_ms"] = msOrNull(clip.titleTimeEnd);
        out["clips"].push_back(std::move(entry));
    }
    out["tracks"] = Json::array();
    for (const Track& track : listedTracks(title)) {
        Json entry;
        entry["kind"] = kindName(streamKindOf(track.kind));
        entry["slot"] = track.slot();
        addTrack(entry, track);
        // A track counts as held when any collected stream has its kind and slot.
        bool held = false;
        for (const SlotStream& stream : streams) {
            held = held || (stream.kind == streamKindOf(track.kind) && stream.slot == track.slot());
        }
        entry["in_files"] = held;
        out["tracks"].push_back(std::move(entry));
    }
    out["chapters"] = Json::array();
    // Chapters are numbered from 1 in list order.
    int number = 0;
    for (const Chapter& chapter : title.chapters) {
        out["chapters"].push_back({{"number", ++number},
                                   {"name", chapter.displayName},
                                   {"begin", chapter.titleTimeBegin.text},
                                   {"begin_ms", msOrNull(chapter.titleTimeBegin)}});
    }
    return out;
}

}  // namespace

Json buildReport(const ProgramState& state, const ReportScope& scope) {
    Json report;
    report["report_version"] = kReportVersion;
    report["command"] = scope.command;
    report["source"] = state.options.eEVOfile;
    report["files"] = Json::array();
    for (const FileRead& file : state.filesRead) {
        report["files"].push_back({{"path", file.path}, {"size", file.size}});
    }
    // The last pass stopped before its file's end: at the fast-check limit
    // or on a stop request.
    report["stopped_early"] = state.CancelRequested;

    // Collected once and used both for the stream list and for the title's "in_files" marks.
    const std::vector<SlotStream> streams = collectSlots(state);

    // The reference for every delay is the first PTS of video slot 0. When that slot has no
    // findings or no first PTS, every "delay_ms" is null.
    std::optional<std::uint32_t> videoStart;
    for (const SlotStream& stream : streams) {
        if (stream.kind == StreamKind::Video && stream.slot == 0 && stream.findings != nullptr) {
            videoStart = stream.findings->firstPts;
        }
    }
    // With no title the track list is empty, so no stream gets a label or language.
    const std::vector<Track> tracks =
        scope.title != nullptr ? listedTracks(scope.title->title) : std::vector<Track>();

    report["streams"] = Json::array();
    for (const SlotStream& stream : streams) {
        Json out;
        out["kind"] = kindName(stream.kind);
        out["slot"] = stream.slot;
        out["code"] = stream.code;
        // Only the code's low byte is written in hex.
        out["code_hex"] = hex2(static_cast<std::uint8_t>(stream.code));
        out["codec"] = codecName(stream.kind, stream.code);
        // Slots past the output boxes get a null caption. An enabled box gives its own caption; a
        // disabled one gets the caption that streamCaption computes.
        const StreamBox* box = kOutputSlots.holds(stream.kind, stream.slot)
                                   ? &state.boxes.at(stream.kind, stream.slot)
                                   : nullptr;
        if (box == nullptr) {
            out["caption"] = nullptr;
        } else if (box->enabled) {
            out["caption"] = box->caption;
        } else {
            out["caption"] = streamCaption(stream.kind, stream.code, stream.slot);
        }
        const std::optional<std::uint32_t> firstPts =
            stream.findings != nullptr ? stream.findings->firstPts : std::nullopt;
        out["first_pts"] = firstPts ? Json(hex8(*firstPts)) : Json(nullptr);
        out["first_pts_90khz"] = firstPts ? Json(*firstPts) : Json(nullptr);
        // The delay is given only when both this stream's first PTS and the video start are known.
        out["delay_ms"] =
            firstPts && videoStart ? Json(streamDelay(*firstPts, *videoStart).ms()) : Json(nullptr);
        if (stream.findings != nullptr) {
            addFindings(out, *stream.findings);
        }
        if (stream.kind == StreamKind::Video) {
            // Only video slots get a frame count; addFrameCount writes nothing for a count of zero
            // or less.
            addFrameCount(out, state.streams.exactFrameCount(stream.slot), stream.findings);
        }
        if (const Track* track = listedTrack(tracks, stream.kind, stream.slot)) {
            addTrack(out, *track);
        }
        // After a demux a stream with no matching output stays null. When several outputs match,
        // the last one wins.
        if (scope.demuxed) {
            out["output"] = nullptr;
            for (const DemuxedOutput& written : state.demuxedOutputs) {
                if (written.kind == stream.kind && written.slot == stream.slot) {
                    out["output"] = written.path;
                    // The mkvmerge key appears only when the output records whether it joined the
                    // job.
                    if (written.inMkvmergeJob) {
                        out["in_mkvmerge_job"] = *written.inMkvmergeJob;
                    }
                }
            }
        }
        report["streams"].push_back(std::move(out));
    }
    // The title section is added only when the command read a playlist title.
    if (scope.title != nullptr) {
        report["title"] = titleJson(*scope.title, streams);
    }
    return report;
}

}  // namespace tarnwick
