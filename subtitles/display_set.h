#pragma once

// What a subpicture unit shows: pictures with their palettes and the times
// at which they appear and go, in 90 kHz units. The decoder produces these
// and the PGS writer consumes them.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tarnwick::subtitles {

// One colour of a palette as the stream carries it: luma and the two
// chroma components (video range), and the opacity from 0 (transparent)
// to 255 (opaque).
struct PaletteEntry {
    std::uint8_t y = 16;
    std::uint8_t cb = 128;
    std::uint8_t cr = 128;
    std::uint8_t alpha = 0;

    bool operator==(const PaletteEntry&) const = default;
};

// A picture of palette indexes, row by row, width * height of them.
struct IndexedBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    bool operator==(const IndexedBitmap&) const = default;
};

// The two unit layouts: 16-bit sizes and offsets (as on DVD), or the HD form
// with 32-bit sizes and offsets.
enum class UnitForm : std::uint8_t { Dvd, Hd };

// A picture on screen from `start` until `stop`, at (x, y) of the frame.
// A set without a stop stays until the next one replaces it.
struct DisplaySet {
    std::int64_t start = 0;
    std::optional<std::int64_t> stop;
    int x = 0;
    int y = 0;
    // Shared between the sets of one unit that show the same pixels with
    // other colours.
    std::shared_ptr<const IndexedBitmap> bitmap;
    // Indexed by pixel value: 4 entries for 2-bit pictures, 256 for 8-bit.
    std::vector<PaletteEntry> palette;
    // Shown even when the viewer has subtitles switched off.
    bool forced = false;
    UnitForm form = UnitForm::Dvd;
};

struct VideoSize {
    int width = 0;
    int height = 0;

    bool operator==(const VideoSize&) const = default;
};

}  // namespace tarnwick::subtitles
