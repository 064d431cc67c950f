#include "subtitles/pgs_encoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tarnwick::subtitles {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kPalette = 0x14;
constexpr std::uint8_t kObject = 0x15;
constexpr std::uint8_t kComposition = 0x16;
constexpr std::uint8_t kWindow = 0x17;
constexpr std::uint8_t kEnd = 0x80;

struct Segment {
    std::uint32_t pts;
    std::uint8_t type;
    Bytes payload;
};

unsigned be16(const Bytes& b, std::size_t at) {
    return b[at] << 8 | b[at + 1];
}

// Reads a .sup back into its segments; fails the test on a broken frame.
std::vector<Segment> segments(const Bytes& sup) {
    std::vector<Segment> all;
    std::size_t at = 0;
    while (at < sup.size()) {
        EXPECT_GE(sup.size() - at, 13u);
        EXPECT_EQ(sup[at], 'P');
        EXPECT_EQ(sup[at + 1], 'G');
        const std::uint32_t pts =
            static_cast<std::uint32_t>(be16(sup, at + 2)) << 16 | be16(sup, at + 4);
        EXPECT_EQ(be16(sup, at + 6) | be16(sup, at + 8), 0u) << "DTS";
        const std::size_t size = be16(sup, at + 11);
        EXPECT_LE(at + 13 + size, sup.size());
        all.push_back({pts, sup[at + 10],
                       Bytes(sup.begin() + static_cast<std::ptrdiff_t>(at + 13),
                             sup.begin() + static_cast<std::ptrdiff_t>(at + 13 + size))});
        at += 13 + size;
    }
    return all;
}

std::vector<std::uint8_t> typesOf(const std::vector<Segment>& all) {
    std::vector<std::uint8_t> types;
    for (const auto& s : all) {
        types.push_back(s.type);
    }
    return types;
}

const std::vector<PaletteEntry> kPaletteA = {
    {16, 128, 128, 0}, {235, 128, 128, 255}, {16, 128, 128, 128}, {81, 90, 240, 255}};
const std::vector<PaletteEntry> kPaletteB = {
    {16, 128, 128, 0}, {200, 100, 150, 255}, {50, 128, 128, 255}, {81, 90, 240, 255}};

DisplaySet makeSet(std::int64_t start, std::optional<std::int64_t> stop, int x, int y,
                   IndexedBitmap bitmap, std::vector<PaletteEntry> palette = kPaletteA) {
    DisplaySet set;
    set.start = start;
    set.stop = stop;
    set.x = x;
    set.y = y;
    set.bitmap = std::make_shared<const IndexedBitmap>(std::move(bitmap));
    set.palette = std::move(palette);
    return set;
}

// A 3 x 2 picture whose first column is transparent.
IndexedBitmap smallPicture() {
    return {3, 2, {0, 1, 1, 0, 2, 0}};
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(PgsEncoder, OneDisplaySetAndItsClearAgainstHandCodedBytes) {
    PgsEncoder encoder({1920, 1080});
    const Bytes shown = encoder.add(makeSet(90000, 180000, 10, 20, smallPicture()));
    const Bytes cleared = encoder.finish();

    // At 90000 = 0x00015F90 the picture, cut to its visible 2 x 2 pixels
    // at (11, 20); at 180000 = 0x0002BF20 the empty composition.
    const Bytes at90000 = {0x00, 0x01, 0x5F, 0x90, 0x00, 0x00, 0x00, 0x00};
    const Bytes at180000 = {0x00, 0x02, 0xBF, 0x20, 0x00, 0x00, 0x00, 0x00};
    const Bytes pg = {'P', 'G'};
    const Bytes expectedShown =
        pg + at90000 + Bytes{0x16, 0x00, 0x13,        // presentation composition, 19 bytes
                             0x07, 0x80, 0x04, 0x38,  // video 1920 x 1080
                             0x10,                    // frame rate code
                             0x00, 0x00,              // composition number 0
                             0x80,                    // epoch start
                             0x00, 0x00,              // no palette update, palette 0
                             0x01,                    // one composition object:
                             0x00, 0x00, 0x00, 0x00,  //   object 0, window 0, not forced
                             0x00, 0x0B, 0x00, 0x14}  //   at (11, 20)
        + pg + at90000 + Bytes{0x17, 0x00, 0x0A,      // window definition, 10 bytes
                               0x01, 0x00,            // one window: window 0
                               0x00, 0x0B, 0x00, 0x14, 0x00, 0x02, 0x00, 0x02}  // 2 x 2 at (11, 20)
        + pg + at90000 + Bytes{0x14, 0x00, 0x16,              // palette definition, 22 bytes
                               0x00, 0x00,                    // palette 0, version 0
                               0x00, 16,   128,  128, 0,      // entry: Y, Cr, Cb, alpha
                               0x01, 235,  128,  128, 255,    //
                               0x02, 16,   128,  128, 128,    //
                               0x03, 81,   240,  90,  255}    //
        + pg + at90000 + Bytes{0x15, 0x00, 0x14,              // object definition, 20 bytes
                               0x00, 0x00, 0x00,              // object 0, version 0
                               0xC0,                          // first and last segment
                               0x00, 0x00, 0x0D,              // 13 bytes of object data
                               0x00, 0x02, 0x00, 0x02,        // 2 x 2
                               0x01, 0x01, 0x00, 0x00,        // row 1 1
                               0x02, 0x00, 0x01, 0x00, 0x00}  // row 2 0
        + pg + at90000 + Bytes{0x80, 0x00, 0x00};             // end
    EXPECT_EQ(shown, expectedShown);

    const Bytes expectedCleared =
        pg + at180000 + Bytes{0x16, 0x00, 0x0B,                // presentation composition
                              0x07, 0x80, 0x04, 0x38, 0x10,    //
                              0x00, 0x01,                      // composition number 1
                              0x00, 0x00, 0x00,                // normal, palette 0
                              0x00}                            // no objects
        + pg + at180000 + Bytes{0x17, 0x00, 0x0A, 0x01, 0x00,  // the window again
                                0x00, 0x0B, 0x00, 0x14, 0x00, 0x02, 0x00, 0x02} +
        pg + at180000 + Bytes{0x80, 0x00, 0x00};
    EXPECT_EQ(cleared, expectedCleared);
}

TEST(PgsEncoder, NewColoursOnTheSamePictureAreAPaletteUpdate) {
    PgsEncoder encoder({720, 576});
    Bytes sup = encoder.add(makeSet(1000, 2000, 5, 5, smallPicture(), kPaletteA));
    sup = sup + encoder.add(makeSet(2000, 3000, 5, 5, smallPicture(), kPaletteB));
    sup = sup + encoder.finish();
    const auto all = segments(sup);
    EXPECT_EQ(typesOf(all), (Bytes{kComposition, kWindow, kPalette, kObject, kEnd,  // show
                                   kComposition, kPalette, kEnd,                    // colours
                                   kComposition, kWindow, kEnd}));                  // clear
    const Segment& update = all[5];
    EXPECT_EQ(update.pts, 2000u);
    EXPECT_EQ(update.payload[7], 0x00) << "normal composition";
    EXPECT_EQ(update.payload[8], 0x80) << "palette update";
    EXPECT_EQ(update.payload[10], 1) << "the object stays";
    EXPECT_EQ(be16(update.payload, 5), 1u) << "composition number";
    EXPECT_EQ(all[6].payload[1], 1) << "palette version";
    EXPECT_EQ(all[6].payload[2 + 5 + 1], 200) << "entry 1 Y";
    EXPECT_EQ(all[8].pts, 3000u);
    EXPECT_EQ(be16(all[8].payload, 5), 2u);
}

TEST(PgsEncoder, AGapIsClearedAndAnOverlapReplaced) {
    PgsEncoder encoder({720, 480});
    Bytes sup = encoder.add(makeSet(1000, 2000, 0, 0, smallPicture()));
    // Starts after the first stopped: the first is cleared at its stop.
    sup = sup + encoder.add(makeSet(2500, 4000, 100, 0, smallPicture()));
    // Starts while the second is shown: it takes its place.
    sup = sup + encoder.add(makeSet(3000, std::nullopt, 200, 0, smallPicture()));
    sup = sup + encoder.finish();
    const auto all = segments(sup);
    std::vector<std::pair<std::uint32_t, unsigned>> compositions;  // time, objects
    for (const auto& s : all) {
        if (s.type == kComposition) {
            compositions.push_back({s.pts, s.payload[10]});
            EXPECT_EQ(be16(s.payload, 5), compositions.size() - 1) << "numbered in turn";
            EXPECT_EQ(s.payload[7], s.payload[10] ? 0x80 : 0x00) << "epoch start per picture";
        }
    }
    const std::vector<std::pair<std::uint32_t, unsigned>> expected = {
        {1000, 1}, {2000, 0}, {2500, 1}, {3000, 1}};
    EXPECT_EQ(compositions, expected) << "the last stays: it has no stop";
}

TEST(PgsEncoder, PicturesAreCutToTheFrameAndToWhatIsVisible) {
    PgsEncoder encoder({720, 480});
    IndexedBitmap wide{100, 10, std::vector<std::uint8_t>(1000, 1)};
    const auto all = segments(encoder.add(makeSet(0, 10, 680, 475, wide)));
    ASSERT_EQ(all.size(), 5u);
    // 40 x 5 at (680, 475): what lies inside 720 x 480.
    EXPECT_EQ(all[1].payload, (Bytes{1, 0, 0x02, 0xA8, 0x01, 0xDB, 0x00, 0x28, 0x00, 0x05}));
    EXPECT_EQ(be16(all[3].payload, 7), 40u);
    EXPECT_EQ(be16(all[3].payload, 9), 5u);

    // Nothing left to show: transparent, or outside the frame. The picture
    // before them goes at its stop.
    IndexedBitmap clear{4, 4, std::vector<std::uint8_t>(16, 0)};
    const auto cleared = segments(encoder.add(makeSet(20, 30, 0, 0, clear)));
    EXPECT_EQ(typesOf(cleared), (Bytes{kComposition, kWindow, kEnd}));
    EXPECT_EQ(cleared[0].pts, 10u);
    EXPECT_TRUE(encoder.add(makeSet(40, 50, 720, 0, wide)).empty());
    EXPECT_TRUE(encoder.add(makeSet(60, 70, 900, 600, wide)).empty());
    EXPECT_TRUE(encoder.finish().empty());
}

TEST(PgsEncoder, LargeObjectsSpanSeveralSegments) {
    // Colours that change every pixel: one byte each, 400 KB in all.
    IndexedBitmap noisy{1000, 400, {}};
    for (int n = 0; n < 1000 * 400; ++n) {
        noisy.pixels.push_back(static_cast<std::uint8_t>(1 + n % 255));
    }
    std::vector<PaletteEntry> palette(256, PaletteEntry{100, 120, 140, 255});
    PgsEncoder encoder({1920, 1080});
    const auto all = segments(encoder.add(makeSet(0, 100, 0, 0, noisy, palette)));
    std::size_t data = 0;
    std::vector<std::uint8_t> flags;
    for (const auto& s : all) {
        if (s.type == kObject) {
            flags.push_back(s.payload[3]);
            data += s.payload.size() - (s.payload[3] & 0x80 ? 11 : 4);
        }
    }
    // 400 rows of 1000 single pixels and an end of row; a segment holds
    // 65535 bytes, of which the first gives 11 to the object's header and
    // the others 4.
    const std::size_t coded = 400 * 1002;
    ASSERT_EQ(flags.size(), 1 + (coded - (65535 - 11) + (65535 - 4) - 1) / (65535 - 4));
    EXPECT_EQ(flags.front(), 0x80);
    EXPECT_EQ(flags.back(), 0x40);
    for (std::size_t n = 1; n + 1 < flags.size(); ++n) {
        EXPECT_EQ(flags[n], 0x00);
    }
    EXPECT_EQ(data, coded);
    const Segment& first = all[3];
    EXPECT_EQ(static_cast<std::size_t>(first.payload[4] << 16 | be16(first.payload, 5)), coded + 4);
}

}  // namespace
}  // namespace tarnwick::subtitles
