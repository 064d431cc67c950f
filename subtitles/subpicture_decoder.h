#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "subtitles/display_set.h"
#include "subtitles/dvd_palette.h"
#include "subtitles/subpicture_unit_header.h"

namespace tarnwick::subtitles {

// What decoding a unit found besides its display sets.
struct UnitReport {
    // Empty when the unit was read; otherwise why it was skipped (it then
    // gave no set).
    std::string damage;
    // Oddities that cost nothing shown: commands after an unknown one, a
    // control sequence chain that ends early.
    std::vector<std::string> warnings;
};

using DisplaySetSink = std::function<void(DisplaySet&& set)>;

// Decodes one whole unit (exactly its size in bytes) shown at `pts`: runs
// its control sequences in the order of their chain, each at pts plus its
// delay (1024 ticks of 90 kHz per unit of delay), and gives a display set
// for every stretch of time in which one picture is shown with one set of
// colours. 2-bit pictures take their colours from `dvdPalette`.
//
// The unit is run through once without keeping a pixel: a picture larger
// than its coded rows can hold, pixel data that runs out, or more pixels in
// all than the unit's size allows make it damaged before any picture takes
// memory, and a damaged unit gives no set. Then the sets go to `sink` one by
// one as each ends, so that at most two pictures are held at a time, each
// cut to `frame` (what lies outside it is never shown).
UnitReport decodeSubpictureUnit(std::span<const std::uint8_t> unit, std::int64_t pts,
                                const DvdPalette& dvdPalette, VideoSize frame,
                                const DisplaySetSink& sink);

struct DecodedUnit {
    // In the order of their start times.
    std::vector<DisplaySet> sets;
    // As in UnitReport; `sets` is empty when the unit is damaged.
    std::string damage;
    std::vector<std::string> warnings;
};

// The same, the sets collected and their pictures whole.
DecodedUnit decodeSubpictureUnit(std::span<const std::uint8_t> unit, std::int64_t pts,
                                 const DvdPalette& dvdPalette = kDefaultDvdPalette);

}  // namespace tarnwick::subtitles
