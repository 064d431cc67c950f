#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::matroska {

// What a video track's pictures measure; the display size only when it
// differs from the pixels (a picture shown wider than it is coded).
struct VideoSettings {
    std::uint32_t pixelWidth = 0;
    std::uint32_t pixelHeight = 0;
    std::optional<std::uint32_t> displayWidth;
    std::optional<std::uint32_t> displayHeight;
};

struct AudioSettings {
    double samplingFrequency = 48000;  // Hz
    std::uint32_t channels = 2;
    std::uint32_t bitDepth = 0;  // bits per sample; 0: not stated (a coded format)
};

// One track of the file, as the caller describes it. Its kind follows from
// the codec ID's prefix: V_ video, A_ audio, S_ subtitles.
struct TrackSettings {
    std::uint64_t number = 0;  // 1 and up, unique in the file; blocks name it
    // "V_MPEG4/ISO/AVC", "V_MS/VFW/FOURCC", "V_MPEG2", "A_AC3", "A_EAC3",
    // "A_DTS", "A_TRUEHD", "A_MLP", "A_PCM/INT/LIT", "S_HDMV/PGS", ...
    std::string codecId;
    std::vector<std::uint8_t> codecPrivate;  // empty: none
    // ISO 639-1 or 639-2 ("en", "eng", "ger", "deu"); anything else, empty
    // included, is written as undetermined ("und").
    std::string language;
    std::string name;  // empty: none
    bool isDefault = true;
    // How long each frame lasts when a frame says nothing else; 0: unknown.
    std::int64_t defaultDurationNs = 0;
    std::optional<VideoSettings> video;  // wanted by V_ tracks
    std::optional<AudioSettings> audio;  // wanted by A_ tracks
};

}  // namespace tarnwick::matroska
