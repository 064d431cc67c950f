#pragma once

#include <string>

namespace tarnwick::test {

// A playlist laid out as on a disc: declaration, comment, media attribute
// items (one written over several lines with tabs), and three titles:
//   "Warning"        WARNING.MAP, video and one audio track;
//   "Harbour Lights" the main feature in FEATURE_1.MAP and FEATURE_2.MAP, each
//                    clip listing video track 1, audio streams 1, 2, 3, 4 and
//                    6, subtitles 1 to 3; then twenty chapters five minutes
//                    apart named "Chapter 1" to "Chapter 20";
//   "Making Of"      a second feature in EXTRAS_1.MAP.
std::string harbourPlaylist();

// Writes text to a file as it stands; throws std::runtime_error on failure.
void writeText(const std::string& path, const std::string& text);

}  // namespace tarnwick::test
