#pragma once

#include <cstdint>
#include <span>

#include "analysis/stream_findings.h"
#include "base/host.h"

namespace tarnwick {

// Describes the first packet of an H.264 (Annex B byte stream) video stream in
// the message log: access units before the first I picture's delimiter, the
// first video PTS, and the profile and level of the first sequence parameter
// set. Scans buffer[offset .. offset + length - 1], clamped to the buffer;
// keeps no state between calls. The DTS is not read. The profile and level
// also go into `findings`, if given.
void H264info(std::span<const std::uint8_t> buffer, std::int32_t offset, std::int32_t length,
              std::uint32_t pts, std::uint32_t dts, Host& host, StreamFindings* findings = nullptr);

}  // namespace tarnwick
