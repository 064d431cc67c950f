#pragma once

// Short pieces of real streams, encoded by ffmpeg, which the encoded sample
// repeats with time stamps running on.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sample/evo_builder.h"

namespace tarnwick::sample {

// One packet of the encoder: an access unit or audio frame.
struct EncodedFrame {
    std::size_t offset = 0;  // in EncodedPiece::bytes
    std::size_t size = 0;
    std::int64_t pts = 0;  // in the piece's time base
    std::int64_t dts = 0;
    std::int64_t duration = 0;
};

struct EncodedPiece {
    Bytes bytes;                       // the elementary stream, packet after packet
    std::vector<EncodedFrame> frames;  // in decoding order
    std::int64_t timeBaseNumerator = 1;
    std::int64_t timeBaseDenominator = 1;

    Bytes frameBytes(const EncodedFrame& frame) const;
};

// Throws std::runtime_error that names what is missing when ffmpeg, or one
// of the named encoders in it, is not there.
void requireFfmpegEncoders(const std::vector<std::string>& encoders);

// Runs `ffmpeg -nostdin -v error -y <arguments>` in `folder`, its one output
// stream written twice through the tee muxer: by the raw muxer `format`
// (h264, eac3, dts, truehd) into <name>.<format>, and as ffmpeg's frame list
// (framecrc), which gives each packet's size and times. Throws
// std::runtime_error when ffmpeg fails or the two do not match.
EncodedPiece encodePiece(const std::filesystem::path& folder, const std::string& name,
                         const std::string& arguments, const std::string& format);

}  // namespace tarnwick::sample
