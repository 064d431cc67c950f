#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "subtitles/display_set.h"
#include "subtitles/dvd_palette.h"

namespace tarnwick::subtitles {

// The largest unit accepted. An HD picture of 1920 x 1080 pixels coded at
// the worst rate of its run coding (10 bits a pixel) takes about 2.6 MB;
// anything claiming more is damage, not a picture.
inline constexpr std::uint32_t kMaxUnitSize = 8 * 1024 * 1024;

// A subpicture unit's header: its form, its size and where its first
// control sequence starts. Needs the first 4 bytes (DVD form) or 10 (HD
// form: two zero bytes, then 32-bit size and offset).
struct UnitHeader {
    UnitForm form = UnitForm::Dvd;
    std::uint32_t size = 0;
    std::uint32_t firstSequence = 0;

    std::size_t headerSize() const { return form == UnitForm::Dvd ? 4 : 10; }
};

// How many leading bytes readUnitHeader needs: 4 when they show the DVD
// form, 10 for the HD form (bytes 0 and 1 zero). At least 2 bytes must be
// given.
std::size_t unitHeaderSize(std::span<const std::uint8_t> start);
// Reads the header from the first unitHeaderSize() bytes; the values are
// not checked.
UnitHeader readUnitHeader(std::span<const std::uint8_t> start);

struct DecodedUnit {
    // In the order of their start times.
    std::vector<DisplaySet> sets;
    // Empty when the unit was read; otherwise why it was skipped (`sets` is
    // then empty).
    std::string damage;
    // Oddities that cost nothing shown: commands after an unknown one, a
    // control sequence chain that ends early.
    std::vector<std::string> warnings;
};

// Decodes one whole unit (exactly its size in bytes) shown at `pts`: runs
// its control sequences in the order of their chain, each at pts plus its
// delay (1024 ticks of 90 kHz per unit of delay), and returns a display set
// for every stretch of time in which one picture is shown with one set of
// colours. 2-bit pictures take their colours from `dvdPalette`.
DecodedUnit decodeSubpictureUnit(std::span<const std::uint8_t> unit, std::int64_t pts,
                                 const DvdPalette& dvdPalette = kDefaultDvdPalette);

}  // namespace tarnwick::subtitles
