#pragma once

#include <filesystem>

namespace tarnwick::sample {

struct SampleDisc {
    std::filesystem::path feature1;  // ROOT/HVDVD_TS/FEATURE_1.EVO
    std::filesystem::path feature2;  // ROOT/HVDVD_TS/FEATURE_2.EVO
    std::filesystem::path feature3;  // ROOT/HVDVD_TS/FEATURE_3.EVO: the extended cut's epilogue
    std::filesystem::path playlist;  // ROOT/ADV_OBJ/VPLST000.XPL
};

// Writes a small HD DVD layout: a feature of `seconds` seconds cut in two EVO
// files at a navigation unit, an epilogue of half a second in a third, and
// the playlist. Its titles: 1 a menu, 2 the feature (FEATURE_1, FEATURE_2),
// 3 the extended cut (FEATURE_1, FEATURE_2, FEATURE_3), which also lists a
// Spanish audio track that no file holds. The files hold VC-1 video, two
// Dolby Digital Plus streams, DTS-HD, LPCM, MLP and three subpicture streams
// with proper time stamps; every stream carries deterministic data behind
// real headers of its kind. Throws std::runtime_error when a file cannot be
// written.
SampleDisc writeSampleDisc(const std::filesystem::path& root, int seconds = 8);

}  // namespace tarnwick::sample
