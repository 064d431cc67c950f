/*
 * Parses a WAV or RF64 byte buffer into a WavContents for tests. readWav checks the RIFF or RF64
 * tag and the WAVE form, then walks the chunks from offset 12. On the way it records the first
 * chunk's id, the fmt fields and any ds64 data size, and it stops at the data chunk, whose bytes
 * it copies. The helpers little and tag throw std::runtime_error when a read would pass the end,
 * so a short or cut-off file fails instead of being read out of range. littleEndianSamples then
 * turns the copied data into sign-extended integers.
 */
#include "tests/support/wav_reader.h"

#include <stdexcept>

namespace tarnwick::test {

namespace {

// Builds the number from the last byte down, so the last byte ends in the top bits. For example,
// bytes 0x10 0x27 with count 2 give 0x2710, which is 10000. Every call here uses a count of 2, 4
// or 8.
std::uint64_t little(const sample::Bytes& b, std::size_t at, int count) {
    // The check comes before any byte is read, so a field cut off by the end of the buffer throws
    // instead of reading past it.
    if (at + static_cast<std::size_t>(count) > b.size()) {
        throw std::runtime_error("WAV file too short");
    }
    std::uint64_t value = 0;
    for (int n = count - 1; n >= 0; --n) {
        value = value << 8 | b[at + static_cast<std::size_t>(n)];
    }
    return value;
}

// Reads the four bytes at `at` as text, such as a chunk id like "fmt ". A tag cut off by the end
// of the buffer throws.
std::string tag(const sample::Bytes& b, std::size_t at) {
    if (at + 4 > b.size()) {
        throw std::runtime_error("WAV file too short");
    }
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(at),
                       b.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

}  // namespace

WavContents readWav(const sample::Bytes& file) {
    WavContents wav;
    wav.riffTag = tag(file, 0);
    // riffSize is kept exactly as read, whatever value it holds, so tests can check what the
    // writer put there.
    wav.riffSize = static_cast<std::uint32_t>(little(file, 4, 4));
    if ((wav.riffTag != "RIFF" && wav.riffTag != "RF64") || tag(file, 8) != "WAVE") {
        throw std::runtime_error("not a WAV file");
    }
    // Stays 0 until a ds64 chunk is met; its 64-bit data size is read from the 8 bytes at body +
    // 8.
    std::uint64_t ds64DataSize = 0;
    std::size_t at = 12;
    bool first = true;
    // Each chunk header needs 8 bytes, an id and a 32-bit size. Fewer trailing bytes end the walk,
    // and the loop then falls through to "no data chunk".
    while (at + 8 <= file.size()) {
        const std::string id = tag(file, at);
        const auto size = static_cast<std::size_t>(little(file, at + 4, 4));
        const std::size_t body = at + 8;
        if (first) {
            wav.firstChunk = id;
            first = false;
        }
        if (id == "ds64") {
            ds64DataSize = little(file, body + 8, 8);
        } else if (id == "fmt ") {
            wav.formatTag = static_cast<std::uint16_t>(little(file, body, 2));
            wav.channels = static_cast<std::uint16_t>(little(file, body + 2, 2));
            wav.sampleRate = static_cast<std::uint32_t>(little(file, body + 4, 4));
            wav.blockAlign = static_cast<std::uint16_t>(little(file, body + 12, 2));
            wav.containerBits = static_cast<std::uint16_t>(little(file, body + 14, 2));
            // 0xFFFE is the extensible format, whose extra fields follow the 16-byte basic block
            // and a 2-byte extension size, hence body + 18 and body + 20. For PCM, validBits and
            // channelMask stay 0.
            if (wav.formatTag == 0xFFFE) {
                wav.validBits = static_cast<std::uint16_t>(little(file, body + 18, 2));
                wav.channelMask = static_cast<std::uint32_t>(little(file, body + 20, 4));
            }
        } else if (id == "data") {
            // In RF64 the data chunk's own 32-bit size is ignored and the ds64 value seen earlier
            // is used. If no ds64 chunk came before data, that value is 0.
            wav.dataSize = wav.riffTag == "RF64" ? ds64DataSize : size;
            // A data size that claims more bytes than the file holds throws here, before the copy.
            if (body + wav.dataSize > file.size()) {
                throw std::runtime_error("data chunk runs past the end of the file");
            }
            wav.data.assign(file.begin() + static_cast<std::ptrdiff_t>(body),
                            file.begin() + static_cast<std::ptrdiff_t>(body + wav.dataSize));
            // Returns at the first data chunk, so chunks after it are never looked at.
            return wav;
        }
        // Chunk bodies are padded to an even length. For example, a 7-byte body whose header is at
        // 12 moves the walk to 12 + 8 + 7 + 1 = 28.
        at = body + size + size % 2;
    }
    throw std::runtime_error("no data chunk");
}

// Groups the data into samples of `bytes` bytes each, with `bytes` from 1 to 4. A partial sample
// at the end is dropped, so 7 bytes with bytes = 3 give two samples.
std::vector<std::int32_t> littleEndianSamples(const sample::Bytes& data, int bytes) {
    std::vector<std::int32_t> samples;
    const auto step = static_cast<std::size_t>(bytes);
    for (std::size_t at = 0; at + step <= data.size(); at += step) {
        std::uint32_t value = 0;
        for (int n = bytes - 1; n >= 0; --n) {
            value = value << 8 | data[at + static_cast<std::size_t>(n)];
        }
        const int shift = 32 - 8 * bytes;
        // Shifting the value up to the top of 32 bits and back down as signed copies its sign bit
        // down. With bytes = 3, 0xFFFFFE becomes 0xFFFFFE00, which shifts back to -2.
        samples.push_back(static_cast<std::int32_t>(value << shift) >> shift);
    }
    return samples;
}

}  // namespace tarnwick::test
