#include "mux/stream_delay.h"

namespace tarnwick {

std::int32_t ptsDifference(std::uint32_t pts, std::uint32_t reference) {
    // Unsigned subtraction is the difference modulo 2^32; the conversion to
    // the signed type keeps that value modulo 2^32 (defined since C++20).
    return static_cast<std::int32_t>(pts - reference);
}

std::int64_t ticksToRoundedMs(std::int64_t ticks) {
    const std::int64_t half = kPtsTicksPerMs / 2;
    return ticks >= 0 ? (ticks + half) / kPtsTicksPerMs : -((-ticks + half) / kPtsTicksPerMs);
}

StreamDelay streamDelay(std::uint32_t firstPts, std::uint32_t videoFirstPts) {
    return StreamDelay{ptsDifference(firstPts, videoFirstPts)};
}

std::optional<StreamDelay> streamDelay(const StreamFindings& stream, const StreamFindings& video0) {
    if (!stream.firstPts || !video0.firstPts) {
        return std::nullopt;
    }
    return streamDelay(*stream.firstPts, *video0.firstPts);
}

}  // namespace tarnwick
