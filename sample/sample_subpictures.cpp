/*
 * Fills a 480 x 48 index picture with coloured blocks and wraps it in an HD unit's content. The
 * picture is centred across a 1920-wide frame and raised higher for each higher stream. Its
 * 256-entry palette and transparency make only values 1-3 opaque.
 */
#include "sample/sample_subpictures.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace tarnwick::sample {

SubpictureContent sampleSubpictureContent(int index, int stream) {
    constexpr int kWidth = 480;
    constexpr int kHeight = 48;
    IndexPicture picture{kWidth, kHeight, {}};
    picture.pixels.resize(static_cast<std::size_t>(kWidth) * kHeight, 0);
    for (int y = 8; y < kHeight - 8; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Each 24-pixel cell has 18 coloured pixels followed by 6 of value 0. For example, x =
            // 30 with index 0 and stream 1 gives 1 + (1 + 0 + 1) % 3 = 3, which is cyan.
            if (x % 24 < 18) {
                picture.pixels[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] =
                    static_cast<std::uint8_t>(1 + (x / 24 + index + stream) % 3);
            }
        }
    }
    SubpictureContent content;
    content.layout = UnitLayout::Hd;
    content.x = (1920 - kWidth) / 2;
    content.y = 1080 - 120 - 60 * stream;
    content.picture = std::move(picture);
    content.stopDelay = 176;  // 176 x 1024 ticks: two seconds
    content.palette.assign(256, YCbCr{16, 128, 128});
    content.palette[1] = {235, 128, 128};  // white
    content.palette[2] = {210, 16, 146};   // yellow
    content.palette[3] = {170, 166, 16};   // cyan
    content.transparency.assign(256, 255);
    content.transparency[1] = content.transparency[2] = content.transparency[3] = 0;
    return content;
}

}  // namespace tarnwick::sample
