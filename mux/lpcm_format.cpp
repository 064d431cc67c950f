/*
 * Reads an LPCM stream's sample format out of byte 4 of its substream header, and renders a format
 * as text for messages.
 */
#include "mux/lpcm_format.h"

namespace tarnwick {

namespace {

constexpr std::size_t kFormatByte = 4;

}  // namespace

std::optional<LpcmFormat> lpcmFormat(std::span<const std::uint8_t> header) {
    if (header.size() < kLpcmHeaderBytes) {
        return std::nullopt;
    }
    const std::uint8_t b = header[kFormatByte];
    // Example: 0x85 is 10 00 0 101 in bits, giving quantization 2 (24 bits), frequency 0 (48000
    // Hz) and 5 + 1 = 6 channels.
    const int quantization = b >> 6;
    const int frequency = (b >> 4) & 0x03;
    // Quantization 3 and frequencies 2 and 3 are reserved, so the format is refused rather than
    // guessed.
    if (quantization == 3 || frequency > 1) {
        return std::nullopt;
    }
    LpcmFormat format;
    format.bitsPerSample = 16 + 4 * quantization;
    format.sampleRate = frequency == 0 ? 48000 : 96000;
    format.channels = (b & 0x07) + 1;
    return format;
}

std::string describe(const LpcmFormat& format) {
    return std::to_string(format.bitsPerSample) + " bits, " + std::to_string(format.sampleRate) +
           " Hz, " + std::to_string(format.channels) +
           (format.channels == 1 ? " channel" : " channels");
}

}  // namespace tarnwick
