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

// A playlist shaped as real discs write them: the HD DVD namespace, a title
// set with the given timeBase (none when empty), a FirstPlayTitle, and two
// titles with TrackNavigationLists:
//   1 "Tidewater" FEATURE_1.MAP and FEATURE_2.MAP, each listing video track 1,
//     audio streams 1, 2 and 4 (tracks 1 to 3), subtitle streams 1 and 3
//     (tracks 1 and 2); only audio track 2 carries its own langcode; four
//     chapters at 00:00:00:00, 00:12:34:12, 01:05:00:01 and 02:00:00:23;
//   2 "Harbour Crossings" three clips: INTERVIEW.MAP, BTS_1.MAP, BTS_2.MAP.
std::string tidewaterPlaylist(const std::string& timeBase);

// Writes text to a file as it stands; throws std::runtime_error on failure.
void writeText(const std::string& path, const std::string& text);

}  // namespace tarnwick::test
