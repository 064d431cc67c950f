#pragma once

// Small real files of the kinds a muxer takes, for tests that hand them to
// mkvmerge: elementary streams and WAV made by ffmpeg from its test sources,
// a VC-1 stream of our own (ffmpeg has no VC-1 encoder) and PGS subtitles
// written from the format's public layout. Free of GoogleTest.

#include <cstdint>
#include <string>

#include "sample/evo_builder.h"

namespace tarnwick::test {

// Runs `ffmpeg -nostdin -v error -y <arguments>`; throws std::runtime_error
// with ffmpeg's messages when it fails.
void runFfmpeg(const std::string& arguments);

// Two seconds of ffmpeg's test picture or a 500 Hz tone in the coding the
// file's extension names: .m2v (MPEG-2, 25 fps), .h264 (H.264, 24000/1001
// fps, with B pictures), .ac3, .eac3, .dts, .thd (48 kHz stereo) or .wav
// (16-bit PCM). Throws std::runtime_error for another extension.
void makeFfmpegInput(const std::string& path);

// An advanced-profile VC-1 elementary stream, 1920x1080 progressive:
// `groups` groups of a sequence header, an entry point and twelve pictures
// (the first an I picture). The sequence header states 24000/1001 frames a
// second when `withFrameRate`, and no rate otherwise.
sample::Bytes vc1Stream(bool withFrameRate, int groups = 4);

// A PGS subtitle stream (.sup) of 1920x1080: `shown` display sets that each
// show a small bitmap at firstPts + n * 90000 and clear it half a second
// later. Time stamps in 90 kHz ticks.
sample::Bytes pgsStream(std::uint32_t firstPts, int shown = 3);

}  // namespace tarnwick::test
