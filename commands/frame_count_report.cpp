/*
 * Logs each video slot's frame count with the duration it lasts at a given picture rate, and adds
 * a second line where start codes split between chunks change the count.
 */
#include "commands/frame_count_report.h"

#include <string>

#include "base/host.h"
#include "base/text_format.h"

namespace tarnwick {

namespace {

std::string framesAndTime(FrameCount count, double picturesPerSecond) {
    // formatLongTime is given the duration as a fraction of a day; for example, 720 frames at 24
    // pictures per second is 30 s, which is passed as 30/86400.
    const double days = static_cast<double>(count) / picturesPerSecond / 86400;
    return std::to_string(count) + " frames (" + formatLongTime(days) + " s)";
}

}  // namespace

bool logFrameCounts(Host& host, const std::array<FrameCount, kStreamSlots.video>& counts,
                    double picturesPerSecond,
                    const std::array<FrameCount, kStreamSlots.video>& splitStartCodes) {
    bool any = false;
    for (std::size_t slot = 0; slot < 2; ++slot) {
        const FrameCount count = counts[slot];
        // `exact` adds the pictures whose start codes were split. With the default all-zero array,
        // `exact` equals `count`, so only the first line can appear.
        const FrameCount exact = count + splitStartCodes[slot];
        if (count > 0) {
            host.log(framesAndTime(count, picturesPerSecond) + " count in video stream " +
                     std::to_string(slot) + ".");
            any = true;
        }
        if (exact != count && exact > 0) {
            host.log(framesAndTime(exact, picturesPerSecond) + " in video stream " +
                     std::to_string(slot) + " with the start codes split between packets.");
            any = true;
        }
    }
    return any;
}

}  // namespace tarnwick
