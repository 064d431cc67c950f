#include "framing/stream_clock.h"

namespace tarnwick::framing {

std::int64_t StreamClock::timeNs(std::uint32_t pts) {
    if (last_) {
        lastTicks_ += static_cast<std::int32_t>(pts - *last_);
    } else {
        lastTicks_ = pts;
    }
    last_ = pts;
    return ticksToNs(lastTicks_);
}

std::int64_t StreamClock::ticksToNs(std::int64_t ticks) {
    // 90 kHz: 100000 / 9 ns a tick, rounded to the nearest ns.
    const std::int64_t scaled = ticks * 100000;
    return scaled >= 0 ? (scaled + 4) / 9 : -((-scaled + 4) / 9);
}

}  // namespace tarnwick::framing
