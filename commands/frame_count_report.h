#pragma once

#include <array>
#include <cstdint>

#include "ps/stream_table.h"

namespace tarnwick {

class Host;

// Logs "720 frames (0:00:30 s) count in video stream 0." for each video slot
// with pictures, the duration taken at the given picture rate. Where start
// codes split between chunks make the exact count differ (`splitStartCodes`,
// added to the count), a second line gives it. Returns whether any line was
// logged.
bool logFrameCounts(Host& host, const std::array<FrameCount, kStreamSlots.video>& counts,
                    double picturesPerSecond,
                    const std::array<FrameCount, kStreamSlots.video>& splitStartCodes = {});

}  // namespace tarnwick
