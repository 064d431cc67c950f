#pragma once

// The SeekHead element: where the segment's top-level elements lie, so that
// a reader finds the index and the chapters at the end of the file without
// reading the clusters.

#include <cstddef>
#include <cstdint>
#include <span>

#include "matroska/ebml.h"

namespace tarnwick::matroska {

struct SeekEntry {
    EbmlId id = 0;
    std::uint64_t position = 0;  // the element's offset from the segment's data
};

// Bytes kept at the head of the segment for the SeekHead, which is written
// there at the end: room for its five entries (Info, Tracks, Cues, Chapters
// and one to spare) with positions of eight bytes.
inline constexpr std::size_t kSeekHeadRoom = 128;

// The SeekHead with the entries, followed by a Void up to `room` bytes.
// Throws std::length_error when they do not fit.
Bytes seekHeadElement(std::span<const SeekEntry> entries, std::size_t room = kSeekHeadRoom);

}  // namespace tarnwick::matroska
