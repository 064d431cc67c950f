#pragma once

#include <optional>
#include <string>

#include "ps/stream_code.h"

namespace tarnwick {

// How a demultiplexed file holds its stream.
enum class OutputForm {
    Elementary,  // as carried (subpictures with their time stamp records)
    Wav,         // LPCM as a WAV file
    Pgs,         // subpictures as PGS subtitles, timed from video stream 0
};

// One file that the last Demux wrote, for what comes after it (a report,
// a muxer's job).
struct DemuxedOutput {
    StreamKind kind = StreamKind::Video;
    int slot = 0;
    StreamCode code = kNoStream;  // the stream the slot held when the file was made
    std::string caption;          // the box's caption that named the file
    std::string path;
    OutputForm form = OutputForm::Elementary;
    // Set when a mkvmerge job was written after the Demux: whether it lists
    // the file.
    std::optional<bool> inMkvmergeJob = std::nullopt;

    bool operator==(const DemuxedOutput&) const = default;
};

}  // namespace tarnwick
