/*
 * Builds, without encoding it, the spec of one sample HD subpicture unit: a 480 x 48 row of blocks
 * centred near the bottom of a 1920 x 1080 frame, shown for two seconds. Its colours depend on
 * `index` and `stream`, so units and streams can be told apart.
 */
#include "tools/sample_subpictures.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace tarnwick::sample {

test::SubpictureSpec sampleSubpictureSpec(int index, int stream) {
    constexpr int kWidth = 480;
    constexpr int kHeight = 48;
    test::IndexPicture picture{kWidth, kHeight, {}};
    picture.pixels.resize(static_cast<std::size_t>(kWidth) * kHeight, 0);
    for (int y = 8; y < kHeight - 8; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (x % 24 < 18) {
                picture.pixels[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] =
                    static_cast<std::uint8_t>(1 + (x / 24 + index + stream) % 3);
            }
        }
    }
    test::SubpictureSpec spec;
    spec.layout = test::UnitLayout::Hd;
    spec.x = (1920 - kWidth) / 2;
    // Streams 0-2 sit at y 960, 900 and 840, 60 apart, so their 48-row pictures never overlap.
    spec.y = 1080 - 120 - 60 * stream;
    spec.picture = std::move(picture);
    spec.stopDelay = 176;  // 176 x 1024 ticks: two seconds
    spec.palette.assign(256, test::YCbCr{16, 128, 128});
    spec.palette[1] = {235, 128, 128};  // white
    spec.palette[2] = {210, 16, 146};   // yellow
    spec.palette[3] = {170, 166, 16};   // cyan
    spec.transparency.assign(256, 255);
    spec.transparency[1] = spec.transparency[2] = spec.transparency[3] = 0;
    return spec;
}

}  // namespace tarnwick::sample
