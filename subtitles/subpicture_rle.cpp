#include "subtitles/subpicture_rle.h"

#include <algorithm>
#include <cstddef>

#include "base/bit_reader.h"

namespace tarnwick::subtitles {
namespace {

struct Run {
    int length;  // 0: to the end of the row
    std::uint8_t colour;
};

// 2-bit codes grow a nibble at a time while the leading bits are zero:
// 4 bits for runs 1-3, 8 for 4-15, 12 for 16-63, 16 for 64-255, and a
// 16-bit code of run 0 fills the rest of the row.
Run twoBitRun(BitReader& reader) {
    std::uint32_t code = reader.bits(4);
    // A code of n nibbles holds a run of at least 4^(n-1) pixels, so a value
    // below that means the code goes on.
    for (std::uint32_t least = 0x04; code < least && least <= 0x40; least <<= 2) {
        code = (code << 4) | reader.bits(4);
    }
    return {static_cast<int>(code >> 2), static_cast<std::uint8_t>(code & 3)};
}

// 8-bit codes: a run flag, a flag for an 8-bit (else 2-bit) colour, the
// colour, then for runs either 3 bits (2-9 pixels) or a long-run flag and
// 7 bits (10-136 pixels, 0: the rest of the row).
Run eightBitRun(BitReader& reader) {
    const bool hasRun = reader.bit() != 0;
    const bool wideColour = reader.bit() != 0;
    const auto colour = static_cast<std::uint8_t>(reader.bits(wideColour ? 8 : 2));
    if (!hasRun) {
        return {1, colour};
    }
    if (reader.bit() != 0) {
        const int length = static_cast<int>(reader.bits(7));
        return {length == 0 ? 0 : length + 9, colour};
    }
    return {static_cast<int>(reader.bits(3)) + 2, colour};
}

}  // namespace

bool decodeSubpictureField(std::span<const std::uint8_t> coded, PixelDepth depth, int firstRow,
                           int width, int height, IndexedBitmap* bitmap) {
    BitReader reader(coded);
    const int rows = bitmap ? std::min(height, bitmap->height) : height;
    for (int row = firstRow; row < rows; row += 2) {
        std::uint8_t* line =
            bitmap ? bitmap->pixels.data() + static_cast<std::size_t>(row) * bitmap->width
                   : nullptr;
        const int kept = line ? bitmap->width : 0;
        int x = 0;
        while (x < width) {
            const Run run = depth == PixelDepth::TwoBit ? twoBitRun(reader) : eightBitRun(reader);
            if (reader.overrun()) {
                return false;
            }
            const int length = run.length == 0 ? width - x : std::min(run.length, width - x);
            if (x < kept) {
                std::fill_n(line + x, std::min(length, kept - x), run.colour);
            }
            x += length;
        }
        reader.alignToByte();
    }
    return true;
}

}  // namespace tarnwick::subtitles
