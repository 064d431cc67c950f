#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tarnwick {

// The sample format of an LPCM stream, as its substream header names it.
struct LpcmFormat {
    int bitsPerSample = 16;  // 16, 20 or 24
    int sampleRate = 48000;  // 48000 or 96000
    int channels = 2;        // 1 to 8

    bool operator==(const LpcmFormat&) const = default;
};

// The header bytes after the LPCM substream id, as the parser keeps them
// (PayloadChunk::substreamHeader):
//   0     number of audio frames that begin in the packet
//   1-2   first access unit pointer
//   3     emphasis (bit 7), mute (bit 6), reserved, frame number (bits 4-0)
//   4     quantization (bits 7-6: 16, 20, 24 bits, reserved), sampling
//         frequency (bits 5-4: 48, 96 kHz, two reserved), reserved (bit 3),
//         channels minus one (bits 2-0)
//   5     dynamic range control
inline constexpr std::size_t kLpcmHeaderBytes = 6;

// The format in those bytes; nullopt when they are fewer than six or name a
// reserved quantization or sampling frequency.
std::optional<LpcmFormat> lpcmFormat(std::span<const std::uint8_t> header);

// "24 bits, 48000 Hz, 6 channels", for messages.
std::string describe(const LpcmFormat& format);

}  // namespace tarnwick
