#pragma once

#include <array>
#include <cstdint>

#include "engine/stream_table.h"

namespace tarnwick {

class Host;

// Logs "720 frames (0:00:30 s) count in video stream 0." for each video slot
// with pictures, the duration taken at the given picture rate. Returns
// whether any line was logged.
bool logFrameCounts(Host& host, const std::array<FrameCount, 2>& counts, double picturesPerSecond);

}  // namespace tarnwick
