#pragma once

#include <cstddef>
#include <cstdint>

#include "mux/wav_header.h"

namespace tarnwick {

class OutputFile;

// Writes samples into an output file as a WAV file. The header goes in
// first as a placeholder of its final length; finish() writes the sizes
// into it, as RIFF or, past `largestRiffSize`, as RF64.
class WavWriter {
  public:
    // Starts the WAV file at the file's current end. Throws CommandError.
    WavWriter(OutputFile& file, const WavFormat& format,
              std::uint64_t largestRiffSize = kLargestRiffSize);

    // Little-endian interleaved samples, whole sample periods.
    void writeSamples(const std::uint8_t* data, std::size_t count);
    // Pads the data to an even length and writes the header with its sizes;
    // later calls do nothing. Throws CommandError.
    void finish();

    const WavFormat& format() const { return format_; }
    std::uint64_t dataBytes() const { return dataBytes_; }
    std::uint64_t frames() const { return dataBytes_ / static_cast<std::uint64_t>(blockAlign_); }

  private:
    OutputFile& file_;
    WavFormat format_;
    std::uint64_t largestRiffSize_;
    std::int64_t headerAt_;
    int blockAlign_;
    std::uint64_t dataBytes_ = 0;
    bool finished_ = false;
};

}  // namespace tarnwick
