/*
 * Codes an indexed bitmap in PGS run-length form, row by row. encodePgsRle cuts each row into runs
 * of one value, each short enough for a 14-bit length, and putRun writes each run. Every row ends
 * with 00 00.
 */
#include "subtitles/pgs_rle.h"

#include <algorithm>
#include <cstddef>

namespace tarnwick::subtitles {
namespace {

constexpr int kLongestRun = 0x3FFF;

void putRun(std::vector<std::uint8_t>& out, int length, std::uint8_t colour) {
    // One or two non-zero pixels cost less as raw bytes. Value 0 is always escaped, because a raw
    // 00 starts a code.
    if (colour != 0 && length <= 2) {
        out.insert(out.end(), static_cast<std::size_t>(length), colour);
        return;
    }
    const std::uint8_t colourFlag = colour != 0 ? 0x80 : 0x00;
    out.push_back(0x00);
    // Example: 100 pixels of value 5 give 00 C0 64 05, and 3 pixels of value 0 give 00 03.
    if (length < 64) {
        out.push_back(static_cast<std::uint8_t>(colourFlag | length));
    } else {
        out.push_back(static_cast<std::uint8_t>(colourFlag | 0x40 | length >> 8));
        out.push_back(static_cast<std::uint8_t>(length & 0xFF));
    }
    if (colour != 0) {
        out.push_back(colour);
    }
}

}  // namespace

std::vector<std::uint8_t> encodePgsRle(const IndexedBitmap& bitmap) {
    std::vector<std::uint8_t> out;
    for (int row = 0; row < bitmap.height; ++row) {
        const std::uint8_t* line =
            bitmap.pixels.data() + static_cast<std::size_t>(row) * bitmap.width;
        for (int x = 0; x < bitmap.width;) {
            const std::uint8_t colour = line[x];
            // Runs stop at 0x3FFF pixels, the most 14 bits hold, so a longer stretch becomes
            // several runs.
            const int limit = std::min(bitmap.width, x + kLongestRun);
            int end = x + 1;
            while (end < limit && line[end] == colour) {
                ++end;
            }
            putRun(out, end - x, colour);
            x = end;
        }
        out.push_back(0x00);
        out.push_back(0x00);
    }
    return out;
}

}  // namespace tarnwick::subtitles
