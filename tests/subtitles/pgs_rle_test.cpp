#include "subtitles/pgs_rle.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnwick::subtitles {
namespace {

using Bytes = std::vector<std::uint8_t>;

IndexedBitmap rows(int width, const std::vector<std::vector<std::uint8_t>>& lines) {
    IndexedBitmap bitmap{width, static_cast<int>(lines.size()), {}};
    for (const auto& line : lines) {
        bitmap.pixels.insert(bitmap.pixels.end(), line.begin(), line.end());
    }
    return bitmap;
}

std::vector<std::uint8_t> run(int length, std::uint8_t value) {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(length), value);
}

std::vector<std::uint8_t> join(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST(PgsRle, EveryCodeFormAgainstHandCodedBytes) {
    const std::vector<std::uint8_t> first =
        join({run(1, 5), run(2, 0), run(2, 7), run(3, 3), run(70, 0), run(100, 9)});
    const IndexedBitmap bitmap = rows(178, {first, run(178, 0)});
    const Bytes expected = {
        0x05,                    // one pixel of colour 5
        0x00, 0x02,              // two pixels of colour 0
        0x07, 0x07,              // two pixels of colour 7: two single pixels
        0x00, 0x83, 0x03,        // three pixels of colour 3
        0x00, 0x40, 0x46,        // 70 pixels of colour 0
        0x00, 0xC0, 0x64, 0x09,  // 100 pixels of colour 9
        0x00, 0x00,              // end of row
        0x00, 0x40, 0xB2,        // 178 pixels of colour 0
        0x00, 0x00,              // end of row
    };
    EXPECT_EQ(encodePgsRle(bitmap), expected);
}

TEST(PgsRle, RunsLongerThanTheLongestCodeAreSplit) {
    const IndexedBitmap bitmap = rows(20000, {run(20000, 1)});
    const Bytes expected = {
        0x00, 0xFF, 0xFF, 0x01,  // 16383 pixels of colour 1
        0x00, 0xCE, 0x21, 0x01,  // the other 3617
        0x00, 0x00,              // end of row
    };
    EXPECT_EQ(encodePgsRle(bitmap), expected);
}

}  // namespace
}  // namespace tarnwick::subtitles
