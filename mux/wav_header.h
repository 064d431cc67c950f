#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnwick {

// What a WAV file's format chunk says of its samples (integer PCM,
// little-endian, interleaved).
struct WavFormat {
    int channels = 2;
    int sampleRate = 48000;
    int containerBits = 16;  // bits each sample takes in the file: 16 or 24
    int validBits = 16;      // bits of them that carry the sample, from the top
    std::uint32_t channelMask = 0x3;

    int blockAlign() const { return channels * containerBits / 8; }
    bool operator==(const WavFormat&) const = default;
};

// The speaker positions (WAVE_FORMAT_EXTENSIBLE dwChannelMask) that a stream
// of this many channels is taken to have when nothing else names them:
// mono centre, stereo, 3.0, quad, 5.0, 5.1, 6.1, 7.1.
std::uint32_t defaultChannelMask(int channels);

// A RIFF file may be at most this large, less the eight bytes in front of
// its size field; beyond it the file becomes RF64.
inline constexpr std::uint64_t kLargestRiffSize = 0xFFFFFFFE;

// The header in front of the samples: RIFF (or RF64), a 28-byte JUNK chunk
// that an RF64 header turns into its ds64 chunk, "fmt " and the head of the
// "data" chunk. Its length depends only on the format, so the header can be
// written as a placeholder first and over itself once `dataBytes` is known.
// The format chunk is plain PCM for up to two channels of 16 bits, else
// WAVE_FORMAT_EXTENSIBLE with the channel mask and the valid bits. When the
// RIFF size would exceed `largestRiffSize` the header is RF64, with every
// size in ds64 and the 32-bit fields at 0xFFFFFFFF. An odd data size is
// followed by a pad byte in the file, which the RIFF size counts.
std::vector<std::uint8_t> wavHeader(const WavFormat& format, std::uint64_t dataBytes,
                                    std::uint64_t largestRiffSize = kLargestRiffSize);

std::size_t wavHeaderSize(const WavFormat& format);

}  // namespace tarnwick
