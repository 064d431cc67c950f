#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "playlist/playlist_model.h"

namespace tarnwick {

// A chapter as a muxer takes it: where it starts in the title and its name.
struct ChapterMark {
    std::int64_t startMs = 0;
    std::string name;

    bool operator==(const ChapterMark&) const = default;
};

// The chapters of a playlist title, in the playlist's order, with the times
// the playlist model converted to milliseconds. A chapter whose time is not
// known in milliseconds (an unusable time base or time) is left out and
// named in `notes`.
struct TitleChapters {
    std::vector<ChapterMark> marks;
    std::vector<std::string> notes;
};
TitleChapters titleChapters(const Title& title);

// A time as Matroska chapter files write it, "HH:MM:SS.nnnnnnnnn"; the hours
// take more digits when they need them. Negative times count as zero.
std::string matroskaTime(std::int64_t ms);

// A Matroska chapter file (XML, UTF-8) with one edition that holds the
// chapters in the order given. Every name carries `language` as an IETF
// language tag ("en"); a language that is no ISO 639 code is written as
// "und". Names are cleaned to UTF-8 without control characters.
std::string chapterXml(const std::vector<ChapterMark>& chapters, std::string_view language);

}  // namespace tarnwick
