/*
 * Checks decodeSubpictureUnit against units that the sample helpers build from known pictures,
 * palettes and control sequences. Each Case pairs a unit with the display sets it must yield. The
 * parameterised DecodeUnit test compares every field of every set, and checks that two sets of one
 * unit share one bitmap. A second test feeds the sink overload a frame size: pictures must be cut
 * to the frame, and a unit damaged later must pass on nothing. HostileCase units each break one
 * rule, and HostileUnit checks either the damage message or the single warning and the one set
 * kept when only the chain breaks.
 */
#include "subtitles/subpicture_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sample/subpicture_units.h"

namespace tarnwick::subtitles {
namespace {

using sample::Bytes;
using sample::operator+;
using sample::operator+=;
using sample::ControlSequence;
using sample::IndexPicture;
using sample::UnitLayout;
namespace spu = sample::spu;

// Presentation time handed to the decoder; each expected start and stop is this plus a sequence's
// delay times kDelayTicks.
constexpr std::int64_t kPts = 0x00123456;
// Ticks added per unit of a control sequence's delay, as the expected sets use it: a delay of 100
// gives kPts + 102400.
constexpr std::int64_t kDelayTicks = 1024;

// A picture of stripes of `values` values, each row with runs of another
// length (1 to 150 pixels), so that every run code is used.
IndexPicture stripes(int width, int height, int values) {
    IndexPicture picture{width, height, {}};
    for (int y = 0; y < height; ++y) {
        // Run length for row y: row 0 has runs of 1, row 1 of 38, row 2 of 75, row 5 of 36.
        const int run = 1 + (y * 37) % 150;
        for (int x = 0; x < width; ++x) {
            // x / run picks the run a pixel falls in, and adding y shifts neighbouring rows apart;
            // with 4 values, row 1 has x 0-37 as 1 and x 38-75 as 2.
            picture.pixels.push_back(static_cast<std::uint8_t>((x / run + y) % values));
        }
    }
    return picture;
}

// The pixel data of a picture (top field, then bottom field) and the
// field offsets that find it.
struct Coded {
    // Both fields back to back, so the bottom field begins right after the top field's last byte.
    Bytes data;
    // Field offset command bytes built by the spu helpers from the two start positions.
    Bytes offsets;
};

// Encodes a picture's two fields in the layout's pixel form and builds the offset command that
// points at them.
Coded coded(const IndexPicture& picture, UnitLayout layout) {
    const bool hd = layout == UnitLayout::Hd;
    // HD units carry 8-bit pixel codes and DVD units 2-bit ones; field 0 is the top field, field 1
    // the bottom.
    const Bytes top = hd ? sample::eightBitField(picture, 0) : sample::twoBitField(picture, 0);
    const Bytes bottom = hd ? sample::eightBitField(picture, 1) : sample::twoBitField(picture, 1);
    // The top field starts where the layout puts its pixel data.
    const auto topAt = static_cast<std::uint32_t>(sample::pixelDataOffset(layout));
    // The bottom field's start follows from the top field's encoded size.
    const auto bottomAt = static_cast<std::uint32_t>(topAt + top.size());
    // The DVD form narrows both offsets to 16 bits; the HD form keeps them at 32.
    return {top + bottom, hd ? spu::hdFieldOffsets(topAt, bottomAt)
                             : spu::fieldOffsets(static_cast<std::uint16_t>(topAt),
                                                 static_cast<std::uint16_t>(bottomAt))};
}

// The 256 colours of an HD test palette and how the decoder must give them.
std::vector<sample::YCbCr> hdColours() {
    std::vector<sample::YCbCr> colours;
    // Every channel differs between neighbouring entries: n = 0 gives (16, 255, 0) and n = 221
    // gives (17, 34, 110).
    for (int n = 0; n < 256; ++n) {
        colours.push_back({static_cast<std::uint8_t>(16 + n % 220),
                           static_cast<std::uint8_t>(255 - n), static_cast<std::uint8_t>(n / 2)});
    }
    return colours;
}
std::vector<std::uint8_t> hdTransparency(int shift) {
    std::vector<std::uint8_t> transparency;
    for (int n = 0; n < 256; ++n) {
        // Wraps modulo 256: n = 40 with shift 0 gives 280 - 256 = 24.
        transparency.push_back(static_cast<std::uint8_t>(n * 7 + shift));
    }
    return transparency;
}
std::vector<PaletteEntry> hdEntries(const std::vector<std::uint8_t>& transparency) {
    std::vector<PaletteEntry> entries;
    const auto colours = hdColours();
    for (int n = 0; n < 256; ++n) {
        // The decoder must turn transparency into alpha as 255 minus it, so a transparency of 24
        // becomes alpha 231.
        entries.push_back({colours[n].y, colours[n].cb, colours[n].cr,
                           static_cast<std::uint8_t>(255 - transparency[n])});
    }
    return entries;
}

// Four colours of a DVD palette for the pixel values, with their contrast.
std::vector<PaletteEntry> dvdEntries(const DvdPalette& palette, std::array<std::uint8_t, 4> colours,
                                     std::array<std::uint8_t, 4> contrast) {
    std::vector<PaletteEntry> entries;
    for (int n = 0; n < 4; ++n) {
        // Pixel value n takes the palette entry at colours[n].
        PaletteEntry entry = palette[colours[n]];
        // Contrast runs 0-15, and times 17 spreads it to 0-255: 15 becomes opaque 255 and 9
        // becomes 153.
        entry.alpha = static_cast<std::uint8_t>(contrast[n] * 17);
        entries.push_back(entry);
    }
    return entries;
}

struct ExpectedSet {
    std::int64_t start;
    // No value means the set is shown until something replaces it.
    std::optional<std::int64_t> stop;
    std::vector<PaletteEntry> palette;
    // True only for a set opened by a forced start command.
    bool forced = false;
};

// One decoder input with what it must give: all sets share the position and picture, while the
// times and palette differ per set.
struct Case {
    const char* name;
    Bytes unit;
    int x, y;
    IndexPicture picture;
    std::vector<ExpectedSet> sets;
    // Warnings must match exactly and in order.
    std::vector<std::string> warnings = {};
    // Palette handed to the decoder for DVD units.
    DvdPalette dvdPalette = kDefaultDvdPalette;
};

std::vector<Case> cases() {
    std::vector<Case> all;
    // 300 x 9 with four values, all a 2-bit field can hold; each of the nine rows has its own run
    // length.
    const IndexPicture small = stripes(300, 9, 4);
    const std::array<std::uint8_t, 4> colours = {2, 7, 11, 14};
    const std::array<std::uint8_t, 4> contrast = {0, 15, 9, 4};
    const std::array<std::uint8_t, 4> otherColours = {1, 3, 5, 15};
    {
        const Coded c = coded(small, UnitLayout::Dvd);
        // area(40, 339, 400, 408) spans columns 40-339 and rows 400-408 inclusive: the 300 x 9 of
        // small, placed at (40, 400).
        const Bytes show = spu::colours(colours) + spu::contrast(contrast) +
                           spu::area(40, 339, 400, 408) + c.offsets + spu::start();
        // The sequence at delay 0 starts showing and the one at delay 100 stops it, so the set
        // lasts from kPts to kPts + 102400.
        all.push_back({"DvdShownFromPtsUntilTheStopDelay",
                       sample::subpictureUnit(UnitLayout::Dvd, c.data,
                                              {{0, show, {}}, {100, spu::stop(), {}}}),
                       40,
                       400,
                       small,
                       {{kPts, kPts + 100 * kDelayTicks,
                         dvdEntries(kDefaultDvdPalette, colours, contrast)}}});
        DvdPalette warm = kDefaultDvdPalette;
        for (std::size_t n = 0; n < 16; ++n) {
            // Luma runs 20, 30, ... 170 across the 16 entries, so every expected colour differs
            // from the default palette.
            warm[n] = {static_cast<std::uint8_t>(20 + n * 10), 90, 200, 255};
        }
        Case withPalette{"DvdColoursComeFromTheGivenPalette",
                         sample::subpictureUnit(UnitLayout::Dvd, c.data,
                                                {{0, show, {}}, {100, spu::stop(), {}}}),
                         40,
                         400,
                         small,
                         {{kPts, kPts + 100 * kDelayTicks, dvdEntries(warm, colours, contrast)}}};
        // Set after construction so that the aggregate initializer can leave warnings at its
        // default.
        withPalette.dvdPalette = warm;
        all.push_back(withPalette);
    }
    {
        // Forced, from a start delay on, with no stop: until replaced.
        const Coded c = coded(small, UnitLayout::Dvd);
        // Only one sequence, with delay 7 and a forced start: the set begins at kPts + 7168, has
        // no stop and is marked forced.
        all.push_back(
            {"DvdForcedWithoutStop",
             sample::subpictureUnit(UnitLayout::Dvd, c.data,
                                    {{7,
                                      spu::colours(colours) + spu::contrast(contrast) +
                                          spu::area(0, 299, 0, 8) + c.offsets + spu::forcedStart(),
                                      {}}}),
             0,
             0,
             small,
             {{kPts + 7 * kDelayTicks, std::nullopt,
               dvdEntries(kDefaultDvdPalette, colours, contrast), true}}});
    }
    {
        // Without colour and contrast commands: values map to entries 0-3,
        // the background is transparent, the rest opaque.
        const Coded c = coded(small, UnitLayout::Dvd);
        // area(1, 300, 2, 10) is still 300 x 9, now at (1, 2); without colour commands the
        // expected entries are default entries 0-3, with contrast 0 for value 0 and 15 for the
        // rest.
        all.push_back(
            {"DvdWithoutColourCommands",
             sample::subpictureUnit(UnitLayout::Dvd, c.data,
                                    {{0, spu::area(1, 300, 2, 10) + c.offsets + spu::start(), {}},
                                     {3, spu::stop(), {}}}),
             1,
             2,
             small,
             {{kPts, kPts + 3 * kDelayTicks,
               dvdEntries(kDefaultDvdPalette, {0, 1, 2, 3}, {0, 15, 15, 15})}}});
    }
    {
        // New colours while shown: two sets on the same pixels.
        const Coded c = coded(small, UnitLayout::Dvd);
        // The colour command at delay 50 ends the first set and opens a second over the same
        // pixels until the stop at 90; the contrast carries over unchanged.
        all.push_back(
            {"DvdColourChangeWhileShown",
             sample::subpictureUnit(UnitLayout::Dvd, c.data,
                                    {{0,
                                      spu::colours(colours) + spu::contrast(contrast) +
                                          spu::area(40, 339, 400, 408) + c.offsets + spu::start(),
                                      {}},
                                     {50, spu::colours(otherColours), {}},
                                     {90, spu::stop(), {}}}),
             40,
             400,
             small,
             {{kPts, kPts + 50 * kDelayTicks, dvdEntries(kDefaultDvdPalette, colours, contrast)},
              {kPts + 50 * kDelayTicks, kPts + 90 * kDelayTicks,
               dvdEntries(kDefaultDvdPalette, otherColours, contrast)}}});
    }
    {
        // Shown twice: stop, then start again.
        const Coded c = coded(small, UnitLayout::Dvd);
        // The second start at delay 20 reuses the area and offsets from delay 0, giving two sets
        // with a gap from 10 to 20.
        all.push_back(
            {"DvdShownTwice",
             sample::subpictureUnit(UnitLayout::Dvd, c.data,
                                    {{0,
                                      spu::colours(colours) + spu::contrast(contrast) +
                                          spu::area(40, 339, 400, 408) + c.offsets + spu::start(),
                                      {}},
                                     {10, spu::stop(), {}},
                                     {20, spu::start(), {}},
                                     {30, spu::stop(), {}}}),
             40,
             400,
             small,
             {{kPts, kPts + 10 * kDelayTicks, dvdEntries(kDefaultDvdPalette, colours, contrast)},
              {kPts + 20 * kDelayTicks, kPts + 30 * kDelayTicks,
               dvdEntries(kDefaultDvdPalette, colours, contrast)}}});
    }
    {
        // Colour changes inside the picture are skipped by their length.
        const Coded c = coded(small, UnitLayout::Dvd);
        // The colour change command must be stepped over by its length, with the area and offsets
        // after it still read and one warning given.
        all.push_back(
            {"DvdColourChangeCommandIsSkipped",
             sample::subpictureUnit(UnitLayout::Dvd, c.data,
                                    {{0,
                                      spu::colours(colours) + spu::contrast(contrast) +
                                          spu::colourChanges({0x00, 0x05, 0x0F, 0xFF, 0xFF, 0xFF}) +
                                          spu::area(40, 339, 400, 408) + c.offsets + spu::start(),
                                      {}},
                                     {60, spu::stop(), {}}}),
             40,
             400,
             small,
             {{kPts, kPts + 60 * kDelayTicks, dvdEntries(kDefaultDvdPalette, colours, contrast)}},
             {"colour changes within its picture are left out"}});
    }
    {
        // An unknown command ends its sequence; what came before holds.
        const Coded c = coded(small, UnitLayout::Dvd);
        // 0x42 is no command the decoder knows, so the colours after it are ignored and the set
        // keeps the first colours; the stop sequence at 60 still runs.
        all.push_back(
            {"DvdUnknownCommandEndsItsSequence",
             sample::subpictureUnit(
                 UnitLayout::Dvd, c.data,
                 {{0,
                   spu::colours(colours) + spu::contrast(contrast) + spu::area(40, 339, 400, 408) +
                       c.offsets + spu::start() + Bytes{0x42} + spu::colours(otherColours),
                   {}},
                  {60, spu::stop(), {}}}),
             40,
             400,
             small,
             {{kPts, kPts + 60 * kDelayTicks, dvdEntries(kDefaultDvdPalette, colours, contrast)}},
             {"unknown command 42 ends a control sequence"}});
    }
    // 256 values use every 8-bit code; the eleven rows have runs from 1 up to 149 pixels.
    const IndexPicture wide = stripes(300, 11, 256);
    {
        const Coded c = coded(wide, UnitLayout::Hd);
        // The set starts at the first sequence's delay of 2, which is kPts + 2048, and sits at
        // (1600, 1000), giving 300 x 11.
        all.push_back(
            {"HdPaletteAndTransparency",
             sample::subpictureUnit(
                 UnitLayout::Hd, c.data,
                 {{2,
                   spu::hdPalette(hdColours()) + spu::hdTransparency(hdTransparency(0)) +
                       spu::hdArea(1600, 1899, 1000, 1010) + c.offsets + spu::start(),
                   {}},
                  {300, spu::stop(), {}}}),
             1600,
             1000,
             wide,
             {{kPts + 2 * kDelayTicks, kPts + 300 * kDelayTicks, hdEntries(hdTransparency(0))}}});
    }
    {
        // A fade: the transparency changes while the picture stays.
        const Coded c = coded(wide, UnitLayout::Hd);
        // Only the transparency changes at delay 20, so the second set keeps the bitmap and gets
        // alpha from the shifted transparency.
        all.push_back(
            {"HdTransparencyChangeWhileShown",
             sample::subpictureUnit(
                 UnitLayout::Hd, c.data,
                 {{0,
                   spu::hdPalette(hdColours()) + spu::hdTransparency(hdTransparency(0)) +
                       spu::hdArea(0, 299, 0, 10) + c.offsets + spu::start(),
                   {}},
                  {20, spu::hdTransparency(hdTransparency(100)), {}},
                  {40, spu::stop(), {}}}),
             0,
             0,
             wide,
             {{kPts, kPts + 20 * kDelayTicks, hdEntries(hdTransparency(0))},
              {kPts + 20 * kDelayTicks, kPts + 40 * kDelayTicks, hdEntries(hdTransparency(100))}}});
    }
    return all;
}

// Lets gtest print a case by its name rather than dumping its bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class DecodeUnit : public testing::TestWithParam<Case> {};

TEST_P(DecodeUnit, GivesTheSetsThatWerePutIn) {
    const Case& c = GetParam();
    // Whole-unit overload: all sets come back at once, with the damage and warnings.
    const DecodedUnit decoded = decodeSubpictureUnit(c.unit, kPts, c.dvdPalette);
    // Stops the test when the unit was damaged, since the set checks below would then mean
    // nothing.
    ASSERT_EQ(decoded.damage, "");
    EXPECT_EQ(decoded.warnings, c.warnings);
    ASSERT_EQ(decoded.sets.size(), c.sets.size());
    for (std::size_t n = 0; n < c.sets.size(); ++n) {
        const DisplaySet& set = decoded.sets[n];
        EXPECT_EQ(set.start, c.sets[n].start) << n;
        EXPECT_EQ(set.stop, c.sets[n].stop) << n;
        EXPECT_EQ(set.x, c.x);
        EXPECT_EQ(set.y, c.y);
        ASSERT_TRUE(set.bitmap);
        EXPECT_EQ(set.bitmap->width, c.picture.width);
        EXPECT_EQ(set.bitmap->height, c.picture.height);
        // EXPECT_TRUE on == rather than EXPECT_EQ, so a mismatch does not print every pixel.
        EXPECT_TRUE(set.bitmap->pixels == c.picture.pixels) << "set " << n;
        EXPECT_TRUE(set.palette == c.sets[n].palette) << "set " << n;
        EXPECT_EQ(set.forced, c.sets[n].forced);
        // The expected form comes from the unit's first two bytes: both are zero only in the HD
        // layout, while a DVD unit starts with its nonzero size field.
        EXPECT_EQ(set.form, c.unit[0] == 0 && c.unit[1] == 0 ? UnitForm::Hd : UnitForm::Dvd);
    }
    // Sets of one unit that show the same pixels share them.
    if (decoded.sets.size() == 2) {
        // A pointer comparison: both sets must hold the very same bitmap rather than equal copies.
        EXPECT_EQ(decoded.sets[0].bitmap, decoded.sets[1].bitmap);
    }
}

// Test names come from Case::name, so each must be unique and usable as a gtest name.
INSTANTIATE_TEST_SUITE_P(Units, DecodeUnit, testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Handed on one by one, each picture is cut to the frame; a unit whose
// damage lies after pictures it shows hands on none of them.
TEST(DecodeUnitIntoASink, CutsPicturesToTheFrameAndGivesNothingOfADamagedUnit) {
    // 40 x 20 at (700, 560) overhangs the 720 x 576 frame by 20 columns and 4 rows.
    const IndexPicture picture = stripes(40, 20, 4);
    const Coded c = coded(picture, UnitLayout::Dvd);
    const Bytes show = spu::area(700, 739, 560, 579) + c.offsets + spu::start();
    const Bytes whole =
        sample::subpictureUnit(UnitLayout::Dvd, c.data, {{0, show, {}}, {10, spu::stop(), {}}});
    // The same two sequences plus a third at delay 20 whose area ends before it starts, so the
    // damage lies after a picture was already shown.
    const Bytes damagedLater =
        sample::subpictureUnit(UnitLayout::Dvd, c.data,
                               {{0, show, {}},
                                {10, spu::stop(), {}},
                                {20, spu::area(39, 0, 0, 19) + c.offsets + spu::start(), {}}});

    std::vector<DisplaySet> sets;
    // Sink that takes each finished set by rvalue and keeps it.
    const auto collect = [&sets](DisplaySet&& set) { sets.push_back(std::move(set)); };
    // Sink overload: sets go to collect, and only a report of damage and warnings comes back.
    const UnitReport report =
        decodeSubpictureUnit(whole, kPts, kDefaultDvdPalette, VideoSize{720, 576}, collect);
    EXPECT_EQ(report.damage, "");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].x, 700);
    EXPECT_EQ(sets[0].y, 560);
    ASSERT_TRUE(sets[0].bitmap);
    // Cut to the frame, keeping the top-left part: 720 - 700 = 20 columns.
    ASSERT_EQ(sets[0].bitmap->width, 20);
    // 576 - 560 = 16 rows.
    ASSERT_EQ(sets[0].bitmap->height, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 20; ++x) {
            ASSERT_EQ(sets[0].bitmap->pixels[static_cast<std::size_t>(y * 20 + x)],
                      picture.at(x, y))
                << x << ", " << y;
        }
    }

    sets.clear();
    const UnitReport damaged =
        decodeSubpictureUnit(damagedLater, kPts, kDefaultDvdPalette, VideoSize{720, 576}, collect);
    // The whole unit is checked before any set reaches the sink, so even the sound first picture
    // is withheld.
    EXPECT_EQ(damaged.damage, "its display area is empty");
    EXPECT_TRUE(sets.empty());
}

// Units that lie about themselves: each is skipped with its reason, or its
// chain ends early with a warning, and the decoder always returns.
struct HostileCase {
    const char* name;
    Bytes unit;
    std::string damage;  // empty: decoded, with `warning`
    std::string warning;
};

// Writes value into count bytes from `at`, most significant first, on a copy of unit: count 2 with
// 0x1234 puts 0x12 then 0x34.
Bytes setBigEndian(Bytes unit, std::size_t at, std::size_t count, std::uint32_t value) {
    for (std::size_t n = 0; n < count; ++n) {
        // Byte n counted from the low end goes to at + count - 1 - n.
        unit[at + count - 1 - n] = static_cast<std::uint8_t>(value >> (8 * n));
    }
    return unit;
}

// Builds each hostile unit from a sound 20 x 6 DVD unit, changing one thing.
std::vector<HostileCase> hostileCases() {
    const IndexPicture picture = stripes(20, 6, 4);
    const Coded c = coded(picture, UnitLayout::Dvd);
    const Bytes show = spu::area(0, 19, 0, 5) + c.offsets + spu::start();
    // One sequence that shows and never stops, so a unit that still decodes yields exactly one
    // set.
    const Bytes good = sample::subpictureUnit(UnitLayout::Dvd, c.data, {{0, show, {}}});
    const std::size_t size = good.size();
    // Builds a one-sequence unit from other commands; next, when given, is that sequence's link to
    // a following one.
    const auto unit = [&](const Bytes& commands, std::optional<std::uint32_t> next = {}) {
        return sample::subpictureUnit(UnitLayout::Dvd, c.data, {{0, commands, next}});
    };
    // The first control sequence begins after the 4-byte header (size, then control offset) and
    // the pixel data.
    const auto firstSequence = static_cast<std::uint32_t>(4 + c.data.size());
    Bytes cutParameters = good;
    // The last byte of good is its end command; dropping it and appending 0x83 leaves a palette
    // command with nothing after it.
    cutParameters.resize(size - 1);  // no end command
    cutParameters.push_back(0x83);   // palette with no colours after it
    // The size field is rewritten to the new length so only the cut parameters are wrong.
    cutParameters = setBigEndian(cutParameters, 0, 2, static_cast<std::uint32_t>(size));
    Bytes noEnd = good;
    noEnd.pop_back();
    // The size field is matched to the shortened unit, so the only fault is the missing end
    // command.
    noEnd = setBigEndian(noEnd, 0, 2, static_cast<std::uint32_t>(size - 1));

    // A 4096 x 4096 area whose rows all fill with one code, both fields
    // from the same bytes; then another area just as large.
    const Bytes fills(4096, 0x00);
    // Both fields start at offset 4, the first byte of fills, so 4096 bytes describe 4096 x 4096
    // pixels; the sequence at delay 1 then sets another area of 4096 x 4095.
    const Bytes huge = sample::subpictureUnit(
        UnitLayout::Dvd, fills,
        {{0, spu::area(0, 4095, 0, 4095) + spu::fieldOffsets(4, 4) + spu::start(), {}},
         {1, spu::area(0, 4095, 0, 4094), {}}});

    // The same large picture in a thousand colourings.
    std::vector<ControlSequence> recoloured = {
        {0, spu::area(0, 4095, 0, 4095) + spu::fieldOffsets(4, 4) + spu::start(), {}}};
    for (std::uint16_t n = 1; n <= 1000; ++n) {
        // Each of 1000 later sequences flips the second entry between 0 and 1, so every one
        // differs from the last and opens a new set of the same picture.
        recoloured.push_back({n, spu::colours({0, static_cast<std::uint8_t>(n % 2), 2, 3}), {}});
    }
    const Bytes manyColourings = sample::subpictureUnit(UnitLayout::Dvd, fills, recoloured);

    // Full HD pictures from two sets of rows (each filled by one code),
    // shown by turns forty times: within the pixels a unit of 100 kB may
    // show, but more pictures than it may decode.
    Bytes rows;
    // Each set is 540 rows of one two-byte code, 1080 bytes: colour 1 builds the first set and
    // colour 2 the second.
    for (std::uint8_t colour = 1; colour <= 2; ++colour) {
        for (int row = 0; row < 540; ++row) {
            rows += Bytes{static_cast<std::uint8_t>(0x88 | colour << 4), 0x00};
        }
    }
    // Padded with zeros to 100000 bytes, the unit size this case stays within.
    rows.resize(100000, 0);
    std::vector<ControlSequence> byTurns = {
        {0,
         spu::hdPalette(hdColours()) + spu::hdTransparency(hdTransparency(0)) +
             spu::hdArea(0, 1919, 0, 1079) + spu::hdFieldOffsets(10, 10) + spu::start(),
         {}}};
    for (std::uint16_t n = 1; n <= 40; ++n) {
        // Odd sequences point both fields at the second set of rows, 1080 bytes on, and even ones
        // back at the first, so each of the 40 gives a new 1920 x 1080 picture.
        const std::uint32_t at = n % 2 == 0 ? 10 : 10 + 1080;
        byTurns.push_back({n, spu::hdFieldOffsets(at, at), {}});
    }
    const Bytes manyPictures = sample::subpictureUnit(UnitLayout::Hd, rows, byTurns);

    // An 8-bit picture with an area and offsets, but no hdPalette command before the start.
    const Bytes hdShow = spu::hdArea(0, 19, 0, 5) + spu::hdFieldOffsets(10, 12) + spu::start();
    // Damage strings must match the decoder's exactly; where damage is empty, the unit decodes and
    // the warning is checked only as a prefix.
    return {
        {"ShorterThanItsSizeField", Bytes(good.begin(), good.end() - 1),
         "its size field says " + std::to_string(size) + " bytes, not " + std::to_string(size - 1),
         ""},
        {"HeaderOnly", {0x00, 0x04, 0x00, 0x04}, "its control sequences lie outside the unit", ""},
        {"TooShortForAHeader", {0x00, 0x00, 0x00}, "it is shorter than its header", ""},
        {"FirstSequencePastTheEnd", setBigEndian(good, 2, 2, static_cast<std::uint32_t>(size)),
         "its control sequences lie outside the unit", ""},
        {"FirstSequenceInTheHeader", setBigEndian(good, 2, 2, 1),
         "its control sequences lie outside the unit", ""},
        {"ChainLoopsBack", unit(show, 4), "", "its control sequence chain breaks off"},
        {"ChainIntoItsOwnCommands", unit(show, firstSequence + 5), "",
         "its control sequence chain breaks off"},
        {"ChainPastTheEnd", unit(show, 0xFFF0), "", "its control sequence chain breaks off"},
        {"FieldPastTheEnd",
         unit(spu::area(0, 19, 0, 5) + spu::fieldOffsets(4, 0xFFF0) + spu::start()),
         "its pixel data lies outside the unit", ""},
        {"AreaEndsBeforeItStarts", unit(spu::area(19, 0, 0, 5) + c.offsets + spu::start()),
         "its display area is empty", ""},
        {"PixelDataRunsOut", unit(spu::area(0, 719, 0, 575) + c.offsets + spu::start()),
         "its pixel data runs past the end of the unit", ""},
        {"StartWithoutArea", unit(c.offsets + spu::start()),
         "it shows a picture before giving its area and pixel data", ""},
        {"EightBitWithoutPalette",
         sample::subpictureUnit(UnitLayout::Hd, Bytes(40, 0x00), {{0, hdShow, {}}}),
         "its 8-bit picture has no palette", ""},
        {"ParametersCutByTheEnd", cutParameters,
         "a command's parameters run past the end of the unit", ""},
        {"NoEndCommand", noEnd, "a control sequence runs past the end of the unit", ""},
        {"ColourChangeLengthBelowTwo", unit(Bytes{0x07, 0x00, 0x01} + show),
         "its colour change command has a length below 2", ""},
        {"PicturesTooLarge", huge, "its pictures are too large", ""},
        {"LargePictureInManyColourings", manyColourings, "its pictures are too large", ""},
        {"ManyPicturesByTurns", manyPictures, "its pictures are too large", ""},
    };
}

void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

class HostileUnit : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileUnit, EndsCleanly) {
    const HostileCase& c = GetParam();
    // Two-argument form, which decodes DVD units with the default palette.
    const DecodedUnit decoded = decodeSubpictureUnit(c.unit, kPts);
    EXPECT_EQ(decoded.damage, c.damage);
    if (!c.damage.empty()) {
        // A damaged unit yields no sets, even when earlier sequences were sound.
        EXPECT_TRUE(decoded.sets.empty());
        return;
    }
    ASSERT_EQ(decoded.warnings.size(), 1u);
    // rfind from position 0 is a prefix test, so the warning may carry more text after the
    // expected part.
    EXPECT_EQ(decoded.warnings[0].rfind(c.warning, 0), 0u) << decoded.warnings[0];
    // What the first sequence set up is still shown.
    EXPECT_EQ(decoded.sets.size(), 1u);
}

// Each hostile case runs as its own test, named after the case.
INSTANTIATE_TEST_SUITE_P(Units, HostileUnit, testing::ValuesIn(hostileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnwick::subtitles
