#pragma once

#include <cstdint>
#include <span>

#include "analysis/stream_findings.h"
#include "base/host.h"

namespace tarnwick {

// Describes the first packet of a VC-1 (advanced profile) video stream in the
// message log: frames before the first sequence header, that header's profile,
// level, sizes, aspect ratio and frame rate, and the first video PTS.
// Scans buffer[offset .. offset + length - 1], clamped to the buffer; keeps no
// state between calls. The DTS is not read; the PTS is printed with 16 digits.
// What the first sequence header says also goes into `findings`, if given.
void VC1info(std::span<const std::uint8_t> buffer, std::int32_t offset, std::int32_t length,
             std::uint32_t dts, std::int64_t pts, Host& host, StreamFindings* findings = nullptr);

}  // namespace tarnwick
