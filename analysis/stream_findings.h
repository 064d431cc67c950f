#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ps/slot_table.h"
#include "ps/stream_code.h"

namespace tarnwick {

// What the check pass learnt of one stream besides its code: the first time
// stamp it logged and what the analyser read from the stream's headers. The
// message log says the same in words; this is the form a report reads.
struct StreamFindings {
    StreamCode code = kNoStream;
    std::optional<std::uint32_t> firstPts;  // 90 kHz, low 32 bits, as logged

    // Video.
    std::optional<std::int32_t> width;
    std::optional<std::int32_t> height;
    std::optional<std::uint32_t> frameRateNumerator;  // pictures per second as a fraction
    std::optional<std::uint32_t> frameRateDenominator;
    std::optional<std::string> aspectRatio;  // as the sequence header names it
    std::optional<std::string> profile;
    std::optional<std::string> level;
    std::optional<bool> progressive;

    // Audio (the Dolby Digital and Dolby Digital Plus headers).
    std::optional<std::int32_t> samplingRate;
    std::optional<std::string> channelMode;  // front/rear channels, e.g. "3/2"
    std::optional<bool> lfe;

    // Both: the nominal bit rate in bit/s.
    std::optional<std::int64_t> bitRate;

    bool operator==(const StreamFindings&) const = default;
};

// The findings per slot, as the last Read EVO left them: each stream as the
// first file that holds it showed it.
struct PassFindings {
    SlotTable<StreamFindings> perSlot;
    // Each slot's findings are taken from its first packet in a pass.
    SlotTable<bool> taken{};

    void clear() { *this = PassFindings(); }
    void startPass() { taken.fill(false); }
};

}  // namespace tarnwick
