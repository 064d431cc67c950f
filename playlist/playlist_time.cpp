/*
 * Converts the time texts of a playlist. parseTimeBase turns a title set's time base into a whole
 * frame rate, timeCodeToMs turns "HH:MM:SS:FF" into milliseconds at such a rate, and playlistTime
 * keeps the text as written together with those milliseconds, which stay unknown without a rate.
 * The helpers trim only spaces, take short runs of digits and compare a suffix ignoring ASCII
 * letter case.
 */
#include "playlist/playlist_time.h"

#include <array>
#include <cstddef>

namespace tarnwick {

namespace {

// Only spaces are trimmed; a tab or newline around the text makes it unreadable.
std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A run of 1 to maxDigits decimal digits that makes up the whole text.
std::optional<int> smallNumber(std::string_view text, std::size_t maxDigits) {
    // maxDigits bounds the value, so it cannot overflow an int: four digits give at most 9999.
    // Signs and blanks are refused.
    if (text.empty() || text.size() > maxDigits) {
        return std::nullopt;
    }
    int value = 0;
    for (char c : text) {
        if (!isDigit(c)) {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool endsWithFolded(std::string_view text, std::string_view tail) {
    if (text.size() < tail.size()) {
        return false;
    }
    const std::string_view end = text.substr(text.size() - tail.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        if (upper(end[i]) != upper(tail[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<int> parseTimeBase(std::string_view text) {
    text = trimBlanks(text);
    if (endsWithFolded(text, "fps")) {
        // "25 FPS" is trimmed, loses "FPS" and is trimmed again to "25"; "fps" alone leaves "" and
        // gives nullopt, as do "0fps" and "1001fps".
        text = trimBlanks(text.substr(0, text.size() - 3));
    }
    // Four digits hold every rate up to the limit.
    const std::optional<int> rate = smallNumber(text, 4);
    if (!rate || *rate < 1 || *rate > kMaxFramesPerSecond) {
        return std::nullopt;
    }
    return rate;
}

std::optional<std::int64_t> timeCodeToMs(std::string_view text, int framesPerSecond) {
    if (framesPerSecond < 1 || framesPerSecond > kMaxFramesPerSecond) {
        return std::nullopt;
    }
    text = trimBlanks(text);
    std::array<int, 4> fields{};  // hours, minutes, seconds, frames
    for (std::size_t n = 0; n < fields.size(); ++n) {
        const std::size_t colon = text.find(':');
        const bool last = n + 1 == fields.size();
        // The first three fields must end at a colon and the last must have none, so "01:02:03"
        // and "1:2:3:4:5" both give nullopt.
        if (last != (colon == std::string_view::npos)) {
            return std::nullopt;
        }
        const std::optional<int> value = smallNumber(text.substr(0, colon), 3);
        if (!value) {
            return std::nullopt;
        }
        fields[n] = *value;
        text = last ? std::string_view() : text.substr(colon + 1);
    }
    const auto [hours, minutes, seconds, frames] = fields;
    if (minutes >= 60 || seconds >= 60 || frames >= framesPerSecond) {
        return std::nullopt;
    }
    // The fields are widened before multiplying: 999 hours alone is about 3.6 billion
    // milliseconds, beyond a 32-bit int.
    const std::int64_t wholeSeconds = (std::int64_t{hours} * 60 + minutes) * 60 + seconds;
    // frames * 1000 / rate to the nearest millisecond, a half upwards.
    const std::int64_t frameMs =
        (std::int64_t{frames} * 2000 + framesPerSecond) / (std::int64_t{2} * framesPerSecond);
    return wholeSeconds * 1000 + frameMs;
}

PlaylistTime playlistTime(std::string_view text, std::optional<int> framesPerSecond) {
    // The text is kept as written, blanks included, even when it is not a time.
    PlaylistTime time{std::string(text), std::nullopt};
    if (framesPerSecond) {
        time.ms = timeCodeToMs(text, *framesPerSecond);
    }
    return time;
}

}  // namespace tarnwick
