#pragma once

#include <filesystem>
#include <string>

namespace tarnwick::sample {

// The sample disc's VPLST000.XPL: title 1 a menu, 2 the feature of `seconds`
// seconds in FEATURE_1 (its first `firstPartSeconds`) and FEATURE_2, 3 the
// extended cut that adds FEATURE_3's half second and a Spanish track that
// no file holds; chapters every two seconds. `videoCodec` names the video
// attribute item's codec ("VC-1", "H.264"). Throws std::runtime_error when
// the file cannot be written.
void writeSamplePlaylist(const std::filesystem::path& path, int seconds, int firstPartSeconds,
                         const std::string& videoCodec);

}  // namespace tarnwick::sample
