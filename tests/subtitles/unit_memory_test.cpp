// What one subpicture unit of the largest size accepted (8 MiB) costs its
// conversion to PGS: less than 64 MiB of memory, whatever its pictures
// claim, and the conversion goes on with the next unit. Counted by the
// program's own operator new, so that it holds under the sanitizers too.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sample/subpicture_units.h"
#include "subtitles/subpicture_to_pgs.h"
#include "subtitles/subpicture_unit_header.h"
#include "tests/support/counting_allocator.h"

namespace tarnwick::subtitles {
namespace {

using sample::Bytes;
using sample::operator+;
using sample::operator+=;
namespace spu = sample::spu;

constexpr std::size_t kMemoryCap = 64 * 1024 * 1024;

// An 8-bit coded row: one code that fills it with colour 1 to 3.
Bytes filledRow(std::uint8_t colour) {
    // Run flag, 2-bit colour, long run, 7 bits of 0 (the rest of the row),
    // then zero bits to the byte.
    return {static_cast<std::uint8_t>(0x80 | colour << 4 | 0x08), 0x00};
}

Bytes rows(int count, const Bytes& row) {
    Bytes out;
    for (int n = 0; n < count; ++n) {
        out += row;
    }
    return out;
}

Bytes showCommands(int width, int height, std::uint32_t topField, std::uint32_t bottomField) {
    std::vector<sample::YCbCr> palette(256, {200, 100, 150});
    return spu::hdPalette(palette) + spu::hdTransparency(std::vector<std::uint8_t>(256, 0)) +
           spu::hdArea(0, width - 1, 0, height - 1) + spu::hdFieldOffsets(topField, bottomField) +
           spu::start();
}

// Every control sequence shows a picture of the whole frame from other
// pixel data than the one before: as many distinct pictures as 8 MiB of
// control sequences can name.
Bytes newPictureInEverySequence() {
    const Bytes first = rows(540, filledRow(1));
    const Bytes second = rows(540, filledRow(2));
    const auto firstAt =
        static_cast<std::uint32_t>(sample::pixelDataOffset(sample::UnitLayout::Hd));
    const auto secondAt = static_cast<std::uint32_t>(firstAt + first.size());
    std::vector<sample::ControlSequence> sequences = {
        {0, showCommands(1920, 1080, firstAt, firstAt), {}}};
    std::size_t size = 2 * first.size() + 2000;
    for (std::uint32_t n = 1; size + 16 < kMaxUnitSize; ++n, size += 16) {
        const std::uint32_t at = n % 2 == 0 ? firstAt : secondAt;
        sequences.push_back({static_cast<std::uint16_t>(n), spu::hdFieldOffsets(at, at), {}});
    }
    return sample::subpictureUnit(sample::UnitLayout::Hd, first + second, sequences);
}

// One picture of 4080 x 4096 pixels in runs of two: 8 MiB of coded rows.
Bytes onePictureOfEightMiB() {
    Bytes row;
    for (int n = 0; n < 4080 / 4; ++n) {
        row += Bytes{0x90, 0xA0};  // two pixels of colour 1, two of colour 2
    }
    const Bytes field = rows(2048, row);
    const auto topAt = static_cast<std::uint32_t>(sample::pixelDataOffset(sample::UnitLayout::Hd));
    const auto bottomAt = static_cast<std::uint32_t>(topAt + field.size());
    return sample::subpictureUnit(
        sample::UnitLayout::Hd, field + field,
        {{0, showCommands(4080, 4096, topAt, bottomAt), {}}, {200, spu::stop(), {}}});
}

TEST(SubpictureUnitMemory, TheLargestUnitCostsLessThan64MiB) {
    struct Case {
        const char* what;
        Bytes unit;
        std::string skipped;  // the summary's start; empty: converted
    };
    const Case cases[] = {
        {"a new picture of the whole frame in every control sequence", newPictureInEverySequence(),
         "1 of 2 subpicture units skipped: the one at PTS 00015F90 (its pictures are too large)"},
        {"one picture of 4080 x 4096 pixels", onePictureOfEightMiB(), ""},
    };
    const Bytes next =
        sample::subpictureUnit(sample::UnitLayout::Hd, filledRow(1) + filledRow(1),
                               {{0, showCommands(16, 2, 10, 12), {}}, {50, spu::stop(), {}}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.unit.size(), kMaxUnitSize);
        ASSERT_GT(c.unit.size(), kMaxUnitSize - 64 * 1024);
        std::vector<std::string> warnings;
        std::size_t written = 0;
        const std::size_t before = test::heldBytes();
        test::resetPeakHeldBytes();
        {
            SubpictureToPgs converter(
                [&written](std::span<const std::uint8_t> bytes) { written += bytes.size(); },
                [&warnings](const std::string& warning) { warnings.push_back(warning); });
            // In packets of a pack's size, as a disc carries it.
            for (std::size_t at = 0; at < c.unit.size(); at += 2000) {
                converter.startPacket(at == 0 ? std::optional<std::uint32_t>(90000) : std::nullopt);
                converter.addPayload(
                    std::span(c.unit).subspan(at, std::min<std::size_t>(2000, c.unit.size() - at)));
            }
            converter.startPacket(180000);
            converter.addPayload(next);
            converter.finish();
            EXPECT_EQ(converter.counts().unitsConverted, c.skipped.empty() ? 2u : 1u);
        }
        const std::size_t cost = test::peakHeldBytes() - before;
        EXPECT_LT(cost, kMemoryCap) << cost << " bytes";
        if (c.skipped.empty()) {
            EXPECT_TRUE(warnings.empty()) << warnings.front();
        } else {
            EXPECT_EQ(warnings, std::vector<std::string>{c.skipped});
        }
        EXPECT_GT(written, 0u) << "the unit after it is written";
    }
}

}  // namespace
}  // namespace tarnwick::subtitles
