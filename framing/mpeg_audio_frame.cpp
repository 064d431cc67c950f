/*
 * Reads the four header bytes of an MPEG audio frame into its layer, sample rate, channel count,
 * samples per frame and whole size in bytes. A reserved field or a free-format bit rate yields
 * nullopt. The size comes from the bit rate, the sample rate and the padding bit, so a caller can
 * step from one frame header to the next.
 */
#include "framing/mpeg_audio_frame.h"

#include <array>

namespace tarnwick::framing {
namespace {

// Bit rates in kbit/s by bit rate index (0: free format, which no disc uses).
constexpr std::array<std::array<int, 15>, 3> kMpeg1Rates = {{
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // layer III
}};
// MPEG-2 and MPEG-2.5 share these rates; layers II and III use the same row.
constexpr std::array<std::array<int, 15>, 2> kMpeg2Rates = {{
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},  // layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},       // layers II, III
}};
// Rates for sample rate index 0 to 2; MPEG-2 halves them and MPEG-2.5 quarters them through the
// divisor below.
constexpr std::array<int, 3> kMpeg1SampleRates = {44100, 48000, 32000};

}  // namespace

std::optional<MpegAudioFrame> readMpegAudioFrame(std::span<const std::uint8_t> bytes) {
    // The sync is the first byte and the top three bits of the second, eleven set bits in all.
    if (bytes.size() < kMpegAudioHeaderBytes || bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) {
        return std::nullopt;
    }
    const int version = (bytes[1] >> 3) & 3;  // 0: MPEG-2.5, 2: MPEG-2, 3: MPEG-1
    const int layerBits = (bytes[1] >> 1) & 3;
    const int rateIndex = bytes[2] >> 4;
    const int sampleRateIndex = (bytes[2] >> 2) & 3;
    // Version 1, layer bits 0 and sample rate index 3 are reserved, and rate index 15 is not
    // allowed; rejecting index 0 (free format) leaves every table lookup within its 15 entries.
    if (version == 1 || layerBits == 0 || rateIndex == 0 || rateIndex == 15 ||
        sampleRateIndex == 3) {
        return std::nullopt;
    }
    MpegAudioFrame frame;
    // Layer bits 3, 2 and 1 stand for layers I, II and III.
    frame.layer = 4 - layerBits;
    const bool mpeg1 = version == 3;
    const int divisor = version == 3 ? 1 : version == 2 ? 2 : 4;
    frame.sampleRate = kMpeg1SampleRates[static_cast<std::size_t>(sampleRateIndex)] / divisor;
    // Channel mode 3 is the single channel; stereo, joint stereo and dual channel all count as
    // two.
    frame.channels = (bytes[3] >> 6) == 3 ? 1 : 2;
    const auto index = static_cast<std::size_t>(rateIndex);
    const int kbits = mpeg1 ? kMpeg1Rates[static_cast<std::size_t>(frame.layer - 1)][index]
                            : kMpeg2Rates[frame.layer == 1 ? 0 : 1][index];
    const int bitRate = kbits * 1000;
    const int padding = (bytes[2] >> 1) & 1;
    if (frame.layer == 1) {
        frame.samples = 384;
        frame.size = static_cast<std::size_t>((12 * bitRate / frame.sampleRate + padding) * 4);
    } else {
        frame.samples = frame.layer == 3 && !mpeg1 ? 576 : 1152;
        // For example, layer II at 192 kbit/s and 48000 Hz gives 144 * 192000 / 48000 = 576 bytes;
        // MPEG-2 layer III (576 samples) uses 72 instead.
        const int slotsPerSecond = frame.samples / 8;  // 144 or 72 bytes per kbit/s and Hz
        frame.size =
            static_cast<std::size_t>(slotsPerSecond * bitRate / frame.sampleRate + padding);
    }
    return frame;
}

}  // namespace tarnwick::framing
