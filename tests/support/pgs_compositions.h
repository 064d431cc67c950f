#pragma once

// What a PGS stream (.sup) shows when, read from its presentation
// composition segments.

#include <cstdint>
#include <vector>

#include "sample/evo_builder.h"

namespace tarnwick::test {

struct PgsComposition {
    std::uint32_t pts = 0;  // the segment's 32-bit PTS field
    bool shows = false;     // it places an object (else it clears)
    bool operator==(const PgsComposition&) const = default;
};

// Every presentation composition, in the order of the stream.
std::vector<PgsComposition> pgsCompositions(const sample::Bytes& sup);

}  // namespace tarnwick::test
