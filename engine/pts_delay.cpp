/*
 * Unsigned subtraction wraps modulo 2^32, so reading it as int32 gives signed 90 kHz ticks, and
 * dividing by 90 gives milliseconds.
 */
#include "engine/pts_delay.h"

namespace tarnwick {

double ptsDelayMs(std::uint32_t firstPts, std::uint32_t videoFirstPts) {
    const auto ticks = static_cast<std::int32_t>(firstPts - videoFirstPts);
    return static_cast<double>(ticks) / 90.0;
}

}  // namespace tarnwick
