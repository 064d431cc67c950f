#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tests/support/subpicture_units.h"
#include "tools/sample_disc.h"

namespace tarnwick::sample {

// The sample disc's layout (files, stream ids and slots, playlist with its
// titles, chapters and languages) with streams that other programs decode,
// made with ffmpeg while it runs: H.264 video (0xE2, a test pattern,
// 1920x1080 at 24000/1001, access unit delimiters, a closed group of 12
// pictures), two E-AC-3 5.1 streams, DTS 5.1, 16-bit stereo LPCM, Dolby
// TrueHD 5.1, and the three streams of HD subpicture units. A piece of at
// most ten seconds is encoded once and repeated with time stamps running
// on: each picture has its PTS and DTS, each audio packet the PTS that its
// first frame's sample count gives. The audio streams start 5 ms apart, all
// before the first picture. `pieceSeconds` bounds the piece (a shorter one
// encodes faster and repeats more often). Throws std::runtime_error when
// ffmpeg or one of its encoders is missing, or a file cannot be written.
SampleDisc writeEncodedSampleDisc(const std::filesystem::path& root, int seconds = 8,
                                  int pieceSeconds = 10);

// A subpicture unit of the encoded sample as it was put in.
struct PlacedSubpicture {
    int stream = 0;         // 0-2: substream 0x20 + stream
    std::uint64_t pts = 0;  // its time stamp, 90 kHz
    test::SubpictureContent content;
};

// The units of an encoded sample's feature (FEATURE_1 and FEATURE_2) of
// `seconds` seconds, in the order they were written.
std::vector<PlacedSubpicture> encodedSampleSubpictures(int seconds);

}  // namespace tarnwick::sample
