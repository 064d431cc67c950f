#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "sample/encoded_piece.h"
#include "sample/sample_disc.h"
#include "sample/subpicture_shapes.h"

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
// `shapes` say how each subpicture stream is carried.
inline constexpr int kLongestSamplePiece = 10;
SampleDisc writeEncodedSampleDisc(const std::filesystem::path& root, int seconds = 8,
                                  int pieceSeconds = kLongestSamplePiece,
                                  const SubpictureShapes& shapes = {});

// The streams' pieces, encoded once for any number of discs: H.264 video
// and the five audio slots' streams, `pieceSeconds` long.
struct EncodedSamplePieces {
    EncodedPiece video;
    std::vector<EncodedPiece> audio;
};
EncodedSamplePieces encodeSamplePieces(int pieceSeconds);

// The encoded sample from pieces encoded before, each subpicture stream in
// its own shape.
SampleDisc writeEncodedSampleDisc(const std::filesystem::path& root, int seconds,
                                  const EncodedSamplePieces& pieces,
                                  const SubpictureShapes& shapes);

// The units of an encoded sample's feature (FEATURE_1 and FEATURE_2) of
// `seconds` seconds as the shapes put them in, in the order of the
// pictures they belong to.
std::vector<PlacedSubpicture> encodedSampleSubpictures(int seconds,
                                                       const SubpictureShapes& shapes = {});

}  // namespace tarnwick::sample
