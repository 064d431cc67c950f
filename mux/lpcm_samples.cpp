/*
 * Works out how an LPCM payload's bytes fall into convertible blocks, and converts whole blocks
 * from big-endian grouped samples into little-endian interleaved ones. lpcmLayout is computed once
 * for a format and passed together with that format to convertLpcmBlocks, which takes whole blocks
 * only; carrying a partial block over is the caller's job.
 */
#include "mux/lpcm_samples.h"

#include <numeric>

namespace tarnwick {

LpcmLayout lpcmLayout(const LpcmFormat& format) {
    LpcmLayout layout;
    const int channels = format.channels;
    if (format.bitsPerSample == 16) {
        layout.groupSamples = 1;
        layout.blockFrames = 1;
        layout.blockBytes = channels * 2;
        layout.outputSampleBytes = 2;
        return layout;
    }
    // A block is the least common multiple of the group size and the channel count. For 24 bits
    // with 6 channels: groups of 4, lcm(4, 6) = 12 samples, 2 frames, 36 bytes. For 20-bit stereo:
    // lcm(4, 2) = 4 samples, 2 frames, 10 bytes.
    layout.groupSamples = channels == 1 ? 2 : 4;
    const int blockSamples = std::lcm(layout.groupSamples, channels);
    layout.blockFrames = blockSamples / channels;
    layout.blockBytes = blockSamples * format.bitsPerSample / 8;
    layout.outputSampleBytes = 3;
    return layout;
}

namespace {

// Swaps the two bytes of every sample from big-endian to little-endian.
void convert16(const std::uint8_t* in, std::size_t samples, std::uint8_t* out) {
    for (std::size_t n = 0; n < samples; ++n) {
        out[0] = in[1];
        out[1] = in[0];
        in += 2;
        out += 2;
    }
}

// One group: `samples` top halves, then the low parts.
void convertGroup(int bits, int samples, const std::uint8_t* in, std::uint8_t* out) {
    // The low parts start after the 2-byte top halves of all the group's samples.
    const std::uint8_t* low = in + 2 * samples;
    for (int n = 0; n < samples; ++n) {
        std::uint8_t bottom = 0;
        if (bits == 24) {
            bottom = low[n];
        } else {
            const std::uint8_t pair = low[n / 2];
            // At 20 bits an even sample takes the pair's high nibble as it is and an odd one moves
            // the low nibble up, so the bottom four bits of the output byte stay zero.
            bottom = static_cast<std::uint8_t>(n % 2 == 0 ? pair & 0xF0 : pair << 4);
        }
        // Written low byte first: the bottom bits, then the top half's low byte, then its high
        // byte.
        out[0] = bottom;
        out[1] = in[2 * n + 1];
        out[2] = in[2 * n];
        out += 3;
    }
}

}  // namespace

void convertLpcmBlocks(const LpcmFormat& format, const LpcmLayout& layout, const std::uint8_t* in,
                       std::size_t blocks, std::uint8_t* out) {
    const auto channels = static_cast<std::size_t>(format.channels);
    if (format.bitsPerSample == 16) {
        convert16(in, blocks * channels, out);
        return;
    }
    const int groupInBytes = layout.groupSamples * format.bitsPerSample / 8;
    const int groupOutBytes = layout.groupSamples * 3;
    // Samples divided by the group size; exact because a block holds whole groups. Two 24-bit,
    // 6-channel blocks give 2 * 2 * 6 / 4 = 6 groups.
    const std::size_t groups =
        blocks * static_cast<std::size_t>(layout.blockFrames) * channels / layout.groupSamples;
    for (std::size_t g = 0; g < groups; ++g) {
        convertGroup(format.bitsPerSample, layout.groupSamples, in, out);
        in += groupInBytes;
        out += groupOutBytes;
    }
}

}  // namespace tarnwick
