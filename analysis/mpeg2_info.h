#pragma once

#include <cstdint>
#include <span>

#include "analysis/stream_findings.h"
#include "base/host.h"

namespace tarnwick {

// Describes the first packet of an MPEG-2 video stream in the message log:
// pictures before the first sequence header, that header's size, aspect
// ratio, frame rate and bit rate, the progressive flag of the first sequence
// extension, every picture with an illegal coding type, and the first video
// PTS. Scans buffer[offset .. offset + length - 1], clamped to the buffer;
// keeps no state between calls. The DTS does not enter the report. What the
// first sequence header says also goes into `findings`, if given.
void MPEG2info(std::span<const std::uint8_t> buffer, std::int32_t offset, std::int32_t length,
               std::uint32_t pts, std::uint32_t dts, Host& host,
               StreamFindings* findings = nullptr);

}  // namespace tarnwick
