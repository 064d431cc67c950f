#pragma once

// The Tracks element: one TrackEntry per track, as the caller described it.

#include <span>

#include "matroska/ebml.h"
#include "matroska/track_settings.h"

namespace tarnwick::matroska {

// A track's TrackType value, named by its codec ID's prefix.
enum class TrackKind : std::uint8_t { Video = 1, Audio = 2, Subtitles = 17 };

// The kind of a codec ID that begins with V_, A_ or S_; throws
// std::invalid_argument for any other.
TrackKind trackKind(const std::string& codecId);

// Throws std::invalid_argument, naming the track, when the description
// cannot make a valid track: a number of 0, a codec ID that is not
// printable ASCII or names no kind, a video track without its picture size
// or an audio track without its sampling frequency and channels (or with
// settings of the other kind), a negative default duration.
void checkTrack(const TrackSettings& track);

// The Tracks element of checked tracks. Each track's UID is its number:
// unique within the file and the same for the same input. Names are
// written as UTF-8 without control characters.
Bytes tracksElement(std::span<const TrackSettings> tracks);

}  // namespace tarnwick::matroska
