#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "mux/chapter_xml.h"

namespace tarnwick {

// What a file made for the muxer holds, as the caller knows it from the
// stream's coding.
enum class MuxInputKind {
    Vc1Video,        // .vc1 elementary stream
    Mpeg2Video,      // .m2v
    H264Video,       // .h264
    Ac3Audio,        // .ac3
    Eac3Audio,       // .eac3
    DtsAudio,        // .dts
    TrueHdAudio,     // .thd
    WavAudio,        // .wav
    PgsSubtitles,    // .sup in the PGS format
    RawSubpictures,  // the disc's own subpicture units: Matroska takes none
};

enum class MuxTrackType { Video, Audio, Subtitles };

MuxTrackType trackTypeOf(MuxInputKind kind);

// False for the kinds a Matroska file cannot carry; the job leaves them out.
bool matroskaTakes(MuxInputKind kind);

struct FrameRate {
    std::uint32_t numerator = 0;  // pictures per second as numerator / denominator
    std::uint32_t denominator = 0;

    bool operator==(const FrameRate&) const = default;
};

// One file for the muxer, holding one track.
struct MuxInput {
    std::string path;
    MuxInputKind kind = MuxInputKind::Ac3Audio;
    std::string language;  // ISO 639 as the playlist gives it ("en"); empty: "und"
    std::string name;      // the track's name; empty: none
    // Where the file's time zero lies against the first picture of video
    // stream 0, in 90 kHz ticks: the stream's delay (streamDelay()) for an
    // elementary stream, which starts at its first time stamp. For a file
    // that keeps time stamps of its own (PGS), the delay of the time stamp
    // they count from. None for video stream 0 itself.
    std::optional<std::int32_t> delayTicks;
    // Video: the pictures per second, when the stream's headers gave them.
    std::optional<FrameRate> frameRate;
    // The track a player takes first among those of its type (the playlist's
    // first audio track); where none is preferred, the first of the type.
    bool preferredDefault = false;

    bool operator==(const MuxInput&) const = default;
};

// A mkvmerge job: the files of one title and what the MKV says of them.
struct MkvmergeJob {
    // Folder and base name of the outputs ("out/FEATURE_1"): the job is
    // <prefix>.mkvmerge.json, it writes <prefix>.mkv, the chapters go to
    // <prefix>.chapters.xml.
    std::string prefix;
    std::string title;                  // the MKV's title; empty: none
    std::vector<MuxInput> inputs;       // in the order the MKV lists its tracks
    std::vector<ChapterMark> chapters;  // empty: no chapter file
    std::string chapterLanguage;        // of the chapter names; empty: "und"
};

// The job's arguments and what did not go into them.
struct MkvmergeArguments {
    std::vector<std::string> arguments;  // as mkvmerge's command line would list them
    std::vector<MuxInput> leftOut;       // inputs of a kind Matroska cannot take
    std::vector<std::string> notes;      // values replaced, e.g. a language mkvmerge would refuse
    // How much later than its own time zero the first picture of video
    // stream 0 lies in the MKV: the sync of a track without a delay, by
    // which the chapters move too.
    std::int64_t shiftMs = 0;
};

// The arguments of the job. Paths are absolute (made so against the current
// folder), because mkvmerge resolves the names in an option file against the
// folder it is run from, not the file's. Per input, in this order:
//   --language 0:<ISO 639 code, else "und">
//   --track-name 0:<name>                    when there is a name
//   --default-track-flag 0:yes|no            yes for the first video and the
//                                            first audio track (the first
//                                            preferred one, when one is), no
//                                            for the rest
//   --sync 0:<ms>                            see below
//   --default-duration 0:<num>/<den>p        VC-1 and H.264 with a known rate
//   <path>
// Sync: each track is delayed by its delay in whole milliseconds (mkvmerge
// takes no fractions), less the most negative delay of the job: a track that
// starts before the first picture moves the others later rather than being
// cut, since mkvmerge drops the frames that a negative --sync moves before
// zero. Differences between tracks are the delays' differences either way.
// Throws CommandError when no input is left, or a path is not UTF-8.
MkvmergeArguments mkvmergeArguments(const MkvmergeJob& job);

// Which inputs a player takes first, one flag per input: the first video
// input and the first preferred audio input (else the first audio input)
// among those Matroska takes; the job's --default-track-flag, and the
// default flags of an MKV written without the job.
std::vector<bool> defaultTrackFlags(const std::vector<MuxInput>& inputs);

// The files a job was written to.
struct WrittenMkvmergeJob {
    std::string jobFile;       // <prefix>.mkvmerge.json
    std::string chaptersFile;  // <prefix>.chapters.xml; empty without chapters
    std::string mkvFile;       // <prefix>.mkv, which mkvmerge will write
    std::vector<MuxInput> leftOut;
    std::vector<std::string> notes;
};

// Throws CommandError, as mkvmergeArguments would, when the path cannot go
// into an option file; asked before the files are written.
void checkMkvmergePath(const std::string& path);

// Makes one of the job's files: an OutputFile through the command's guard.
using FileCreator = std::function<std::unique_ptr<OutputFile>(const std::string& path)>;

// Writes <prefix>.mkvmerge.json, mkvmerge's option file in its JSON form (an
// array of strings, run as `mkvmerge @<prefix>.mkvmerge.json` from any
// folder), and with chapters <prefix>.chapters.xml, each chapter moved by
// the shift so that it starts at its picture. Throws CommandError as
// mkvmergeArguments does and when a file cannot be written.
WrittenMkvmergeJob writeMkvmergeJob(const MkvmergeJob& job, const FileCreator& create);

// The file names a prefix gives.
std::string mkvmergeJobFile(const std::string& prefix);
std::string chaptersFile(const std::string& prefix);
std::string mkvFile(const std::string& prefix);

}  // namespace tarnwick
