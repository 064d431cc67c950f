#pragma once

#include "sample/subpicture_units.h"

namespace tarnwick::sample {

// The sample's HD subpicture unit (8-bit pixels, its own palette and
// transparency): a caption-like row of blocks near the bottom of a
// 1920 x 1080 frame, shown for two seconds from the unit's time stamp.
// Stream `stream` (0-2) sits higher the larger it is; the blocks' colours
// cycle with `index` + `stream`, so that pictures of neighbouring indexes or
// streams can be told apart.
SubpictureContent sampleSubpictureContent(int index, int stream);

}  // namespace tarnwick::sample
