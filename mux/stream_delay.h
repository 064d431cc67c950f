#pragma once

#include <cstdint>
#include <optional>

#include "analysis/stream_findings.h"

namespace tarnwick {

// Time stamps count 90000 ticks a second.
inline constexpr std::int64_t kPtsTicksPerMs = 90;

// How far `pts` lies after `reference`, both the low 32 bits of a time stamp:
// the difference modulo 2^32 read as a signed 32-bit number, so that a stream
// whose counter wrapped past zero shortly after the reference's is still a
// little later, not 13 hours earlier. Negative when `pts` comes first.
std::int32_t ptsDifference(std::uint32_t pts, std::uint32_t reference);

// Milliseconds for a count of 90 kHz ticks, to the nearest whole one, halves
// away from zero (so that a delay and its opposite differ only in sign).
std::int64_t ticksToRoundedMs(std::int64_t ticks);

// The delay of a stream: where its first time stamp lies against that of
// video stream 0. Exact in ticks; `ms()` is the `delay_ms` of the report and
// what mkvmerge's --sync takes (it accepts whole milliseconds only).
struct StreamDelay {
    std::int32_t ticks = 0;  // 90 kHz

    std::int64_t ms() const { return ticksToRoundedMs(ticks); }
    double exactMs() const { return static_cast<double>(ticks) / kPtsTicksPerMs; }

    bool operator==(const StreamDelay&) const = default;
};

StreamDelay streamDelay(std::uint32_t firstPts, std::uint32_t videoFirstPts);

// The delay of a stream the check pass saw against video stream 0 (pass
// `PassFindings::video[0]`); nullopt when either has no first time stamp.
std::optional<StreamDelay> streamDelay(const StreamFindings& stream, const StreamFindings& video0);

}  // namespace tarnwick
