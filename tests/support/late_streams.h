#pragma once

#include <cstddef>

#include "sample/evo_builder.h"

namespace tarnwick::test {

// A program stream whose MPEG-2 video (stream 0xE0) and Dolby Digital audio
// (0x80, slot 0) run from the start, while a second MPEG-2 video (0xE1, slot
// 1), a DTS-HD stream (0x8B, slot 3) and a subpicture stream (0x25, slot 5)
// begin only after `lateFrom` bytes: streams that a fast Read EVO with a
// limit below that never meets. Every video unit is one picture.
struct LateStreams {
    sample::Bytes file;
    int earlyPictures = 0;
    int latePictures = 0;
    // The late streams as a demux writes them: the payloads one after another,
    // the subpicture units each behind its 10-byte record.
    sample::Bytes lateVideo;
    sample::Bytes lateAudio;
    sample::Bytes lateSubpicture;
};

// About `size` bytes in all.
LateStreams lateStreams(std::size_t lateFrom, std::size_t size);

}  // namespace tarnwick::test
