#pragma once

// Runs LPCM program streams through the engine's parser into an
// LpcmWavWriter, as a demux would.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mux/lpcm_wav_writer.h"
#include "sample/evo_builder.h"

namespace tarnwick::test {

struct LpcmRun {
    std::vector<LpcmChunkResult> results;  // one per LPCM chunk of audio slot 0
    std::optional<LpcmFormat> format;
    std::optional<LpcmFormatChange> change;
    std::uint64_t frames = 0;
    std::uint64_t droppedBytes = 0;
};

// Cut points every `blockSize` bytes, as the pass reads a file.
std::vector<std::size_t> blockCuts(std::size_t size, std::size_t blockSize = 262144);

// Parses `stream`, fed as blocks that end at `cuts`, and writes the LPCM
// chunks of audio slot 0 into a WAV file at `path`, which is closed after.
LpcmRun writeLpcmWav(const sample::Bytes& stream, const std::string& path,
                     const std::vector<std::size_t>& cuts,
                     std::uint64_t largestRiffSize = kLargestRiffSize);

}  // namespace tarnwick::test
