#pragma once

#include <cstdint>

namespace tarnwick {

// How long after video stream 0 a stream starts, in milliseconds: its first
// time stamp minus that of video stream 0, both as the low 32 bits of the
// 90 kHz clock (as the log shows them), taken as a signed 32-bit difference
// so that a clock that wrapped between the two still gives the true distance.
// Negative when the stream starts first.
double ptsDelayMs(std::uint32_t firstPts, std::uint32_t videoFirstPts);

}  // namespace tarnwick
