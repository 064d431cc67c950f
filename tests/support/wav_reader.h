#pragma once

// Reads back the parts of a WAV (or RF64) file that tests look at.

#include <cstdint>
#include <string>

#include "sample/evo_builder.h"

namespace tarnwick::test {

struct WavContents {
    std::string riffTag;          // "RIFF" or "RF64"
    std::uint32_t riffSize = 0;   // the 32-bit field
    std::string firstChunk;       // "JUNK" or "ds64"
    std::uint16_t formatTag = 0;  // 1 PCM, 0xFFFE extensible
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t containerBits = 0;
    std::uint16_t validBits = 0;    // extensible only
    std::uint32_t channelMask = 0;  // extensible only
    std::uint64_t dataSize = 0;     // from the data chunk, or from ds64 in RF64
    sample::Bytes data;             // the samples
};

// Throws std::runtime_error when the bytes are not a WAV file this project writes.
WavContents readWav(const sample::Bytes& file);

// Little-endian samples of `bytes` bytes each, sign-extended.
std::vector<std::int32_t> littleEndianSamples(const sample::Bytes& data, int bytes);

}  // namespace tarnwick::test
