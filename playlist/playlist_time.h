#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// A playlist counts its frames at this rate when its title set names none.
inline constexpr int kDefaultFramesPerSecond = 60;

// The highest frame rate a time base may name; a larger one is taken as
// damage, not as a rate.
inline constexpr int kMaxFramesPerSecond = 1000;

// A time as the playlist writes it ("HH:MM:SS:FF", FF counting frames of the
// title set's time base) and the same time in milliseconds, when both the
// text and the time base are understood.
struct PlaylistTime {
    std::string text;
    std::optional<std::int64_t> ms;

    bool operator==(const PlaylistTime&) const = default;
};

// The frames per second that a time base names: a whole number from 1 to
// kMaxFramesPerSecond, optionally followed by "fps" in any letter case
// ("60fps", "50fps", "24fps", "25 FPS"); blanks around it are ignored.
// nullopt for anything else, fractional rates ("23.976fps") included: with
// those it is unclear whether the seconds count real or nominal time.
std::optional<int> parseTimeBase(std::string_view text);

// "HH:MM:SS:FF" in milliseconds: each field 1 to 3 decimal digits, minutes
// and seconds below 60, frames below the rate; blanks around the text are
// ignored. The frames are rounded to the nearest millisecond, a half upwards:
// with 60 frames a second, frame 1 is 16.67 ms and gives 17. nullopt when the
// text is not such a time.
std::optional<std::int64_t> timeCodeToMs(std::string_view text, int framesPerSecond);

// Both forms of a time written in the playlist; without a frame rate the
// milliseconds stay unknown.
PlaylistTime playlistTime(std::string_view text, std::optional<int> framesPerSecond);

}  // namespace tarnwick
