#pragma once

#include <cstddef>
#include <cstdint>

#include "mux/lpcm_format.h"

namespace tarnwick {

// How an LPCM stream's samples lie in its payload. Samples are big-endian
// and interleaved by channel. 16-bit samples are two bytes each. 20- and
// 24-bit samples come in groups: first the top 16 bits of every sample of
// the group, then the bits below, a byte per sample at 24 bits, a nibble per
// sample at 20 bits (the earlier sample in the high nibble). A group holds
// two sample periods of a mono or stereo stream (two or four samples); with
// more channels it stays at four samples, which is how ffmpeg writes and
// reads the format and how the other DVD decoders read it, so that there a
// group may end inside a sample period.
struct LpcmLayout {
    int groupSamples = 1;
    // A block is the shortest run of whole groups that is also whole sample
    // periods: the unit that is converted, and dropped when cut short.
    int blockFrames = 1;
    int blockBytes = 2;
    int outputSampleBytes = 2;  // 16 bits in two bytes, 20 and 24 bits in three

    int outputBlockBytes(int channels) const { return blockFrames * channels * outputSampleBytes; }
};

LpcmLayout lpcmLayout(const LpcmFormat& format);

// Converts `blocks` whole blocks at `in` into little-endian interleaved
// samples at `out` (blocks * outputBlockBytes bytes): 20-bit samples are
// placed in the top 20 bits of three bytes, the four below zero.
void convertLpcmBlocks(const LpcmFormat& format, const LpcmLayout& layout, const std::uint8_t* in,
                       std::size_t blocks, std::uint8_t* out);

}  // namespace tarnwick
