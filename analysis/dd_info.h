#pragma once

#include <cstdint>
#include <span>

#include "analysis/stream_findings.h"
#include "base/host.h"
#include "ps/stream_table.h"

namespace tarnwick {

// Describes the first sync frames of a Dolby Digital Plus audio packet in the
// message log: each frame's kind (Dolby Digital or Dolby Digital Plus, by its
// bsid), bit rate, sampling rate, coding mode and bsid, up to and including
// the first frame whose header is accepted. Scans
// buffer[offset .. offset + length - 1], clamped to the buffer; the sampling
// and bit rate tables come from `table`. Keeps no state between calls. The
// accepted header's rates and channels also go into `findings`, if given.
void DDinfo(std::span<const std::uint8_t> buffer, std::int32_t offset, std::int32_t length,
            std::int32_t slot, const StreamTable& table, Host& host,
            StreamFindings* findings = nullptr);

}  // namespace tarnwick
