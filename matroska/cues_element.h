#pragma once

// The Cues element, the file's seek index, from a compact list of the
// points to seek to: one small record per point while the file is written,
// elements only at its end.

#include <cstdint>
#include <span>

#include "matroska/ebml.h"

namespace tarnwick::matroska {

// A block a player can start from: a video key frame or a subtitle.
struct CuePoint {
    std::uint64_t timeTicks = 0;         // the block's time, in units of the timestamp scale
    std::uint64_t clusterPosition = 0;   // the cluster's offset from the segment's data
    std::uint64_t relativePosition = 0;  // the block's offset from the cluster's data
    std::uint64_t track = 0;
};

// One CuePoint element per point, in the order given (the caller sorts them
// by time), each with its CueTime and one CueTrackPositions (CueTrack,
// CueClusterPosition, CueRelativePosition).
Bytes cuesElement(std::span<const CuePoint> points);

}  // namespace tarnwick::matroska
