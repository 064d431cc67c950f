#pragma once

#include <filesystem>

namespace tarnwick::sample {

struct SampleDisc {
    std::filesystem::path feature1;  // ROOT/HVDVD_TS/FEATURE_1.EVO
    std::filesystem::path feature2;  // ROOT/HVDVD_TS/FEATURE_2.EVO
    std::filesystem::path playlist;  // ROOT/ADV_OBJ/VPLST000.XPL
};

// Writes a small HD DVD layout: a feature of `seconds` seconds cut in two EVO
// files at a navigation unit, and the playlist that names it. The feature
// holds VC-1 video, two Dolby Digital Plus streams, DTS-HD, LPCM, MLP and
// three subpicture streams with proper time stamps; every stream carries
// deterministic data behind real headers of its kind. Throws
// std::runtime_error when a file cannot be written.
SampleDisc writeSampleDisc(const std::filesystem::path& root, int seconds = 8);

}  // namespace tarnwick::sample
