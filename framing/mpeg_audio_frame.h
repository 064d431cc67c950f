#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tarnwick::framing {

// What the four header bytes of an MPEG audio frame (MPEG-1, MPEG-2 and
// MPEG-2.5, layers I to III; the audio of many DVDs) say.
struct MpegAudioFrame {
    int layer = 2;  // 1, 2 or 3
    int sampleRate = 48000;
    int channels = 2;
    std::size_t size = 0;  // the whole frame, header included
    int samples = 1152;    // per channel
};

inline constexpr std::size_t kMpegAudioHeaderBytes = 4;

// The frame whose header starts `bytes`; nullopt for bytes that start none
// (no sync, a reserved or free-format field).
std::optional<MpegAudioFrame> readMpegAudioFrame(std::span<const std::uint8_t> bytes);

}  // namespace tarnwick::framing
