/*
 * Logs one line per video slot whose frame count is positive, giving the count and how long it
 * lasts at the given picture rate; zero and negative counts are skipped.
 */
#include "engine/frame_count_report.h"

#include <string>

#include "engine/host.h"
#include "engine/text_format.h"

namespace tarnwick {

bool logFrameCounts(Host& host, const std::array<FrameCount, 2>& counts, double picturesPerSecond) {
    bool any = false;
    for (int slot = 0; slot < 2; ++slot) {
        const FrameCount count = counts[slot];
        if (count <= 0) {
            continue;
        }
        // Count divided by rate gives seconds, and dividing by 86400 gives the fraction of a day
        // passed to formatLongTime: 720 frames at 24000/1001 per second are 30.03 s, about
        // 0.000348.
        const double days = static_cast<double>(count) / picturesPerSecond / 86400;
        host.log(std::to_string(count) + " frames (" + formatLongTime(days) +
                 " s) count in video stream " + std::to_string(slot) + ".");
        any = true;
    }
    return any;
}

}  // namespace tarnwick
