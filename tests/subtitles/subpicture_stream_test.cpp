// From a stream of packets, or a demultiplexed subpicture file, to whole
// units and on to PGS: units put back together over packets, damage
// reported once and skipped, the next unit read as if nothing happened.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "commands/demux_pass.h"
#include "sample/subpicture_packets.h"
#include "sample/subpicture_units.h"
#include "subtitles/demuxed_subpicture_reader.h"
#include "subtitles/subpicture_assembler.h"
#include "subtitles/subpicture_to_pgs.h"
#include "tests/support/pgs_compositions.h"

namespace tarnwick::subtitles {
namespace {

using sample::Bytes;
using sample::operator+;
using sample::operator+=;

struct Unit {
    Bytes bytes;
    std::uint32_t pts;
    bool operator==(const Unit&) const = default;
};

// Units with pictures of every size, so that some need many packets.
Bytes testUnit(int n, sample::UnitLayout layout = sample::UnitLayout::Dvd) {
    sample::SubpictureContent content;
    content.layout = layout;
    content.x = 10 * n;
    content.y = 20;
    content.picture = {40 + 150 * n, 30, {}};
    for (int i = 0; i < content.picture.width * content.picture.height; ++i) {
        content.picture.pixels.push_back(static_cast<std::uint8_t>((i * 7 / (n + 1)) % 4));
    }
    content.stopDelay = static_cast<std::uint16_t>(50 + n);
    if (layout == sample::UnitLayout::Hd) {
        content.palette.assign(256, {120, 110, 130});
        content.transparency.assign(256, 0);
    }
    return sample::subpictureUnit(content);
}

Bytes record(std::uint32_t pts) {
    const auto header = SupRecordHeader(pts);
    return Bytes(header.begin(), header.end());
}

class Gathered {
  public:
    SubpictureAssembler assembler{
        [this](std::span<const std::uint8_t> unit, std::uint32_t pts) {
            units.push_back({Bytes(unit.begin(), unit.end()), pts});
        },
        [this](const std::string& warning) { warnings.push_back(warning); }};
    std::vector<Unit> units;
    std::vector<std::string> warnings;
};

TEST(SubpictureAssembler, UnitsSpanPacketsByTheirSize) {
    const Bytes a = testUnit(3);
    const Bytes b = testUnit(1, sample::UnitLayout::Hd);
    ASSERT_GT(a.size(), 1000u);
    Gathered g;
    // a in three packets (the first one cut in two chunks), b in one.
    g.assembler.startPacket(0x1000);
    g.assembler.addBytes(std::span(a).first(1));
    g.assembler.addBytes(std::span(a).subspan(1, 400));
    g.assembler.startPacket(std::nullopt);
    g.assembler.addBytes(std::span(a).subspan(401, 500));
    g.assembler.startPacket(std::nullopt);
    g.assembler.addBytes(std::span(a).subspan(901));
    g.assembler.startPacket(0x2000);
    g.assembler.addBytes(b);
    g.assembler.finish();
    EXPECT_EQ(g.units, (std::vector<Unit>{{a, 0x1000}, {b, 0x2000}}));
    EXPECT_TRUE(g.warnings.empty());
}

std::vector<sample::TimedUnit> timed(const std::vector<Unit>& units) {
    std::vector<sample::TimedUnit> out;
    for (const Unit& unit : units) {
        out.push_back({unit.bytes, unit.pts});
    }
    return out;
}

// Each packet handed over in two pieces, as a read block may cut it.
Gathered gather(const std::vector<sample::SubpicturePacket>& packets) {
    Gathered g;
    for (const sample::SubpicturePacket& packet : packets) {
        g.assembler.startPacket(packet.pts ? std::optional(static_cast<std::uint32_t>(*packet.pts))
                                           : std::nullopt);
        const std::size_t half = packet.payload.size() / 2;
        g.assembler.addBytes(std::span(packet.payload).first(half));
        g.assembler.addBytes(std::span(packet.payload).subspan(half));
    }
    g.assembler.finish();
    return g;
}

// Units of both forms in every way that packets may carry them.
struct Packing {
    std::string what;
    std::vector<Unit> units;
    std::vector<sample::SubpicturePacket> packets;
};

std::vector<Packing> packings() {
    std::vector<Unit> large;  // each larger than a pack's room
    for (int n = 3; n < 9; ++n) {
        large.push_back(
            {testUnit(n * 2, n % 2 == 0 ? sample::UnitLayout::Hd : sample::UnitLayout::Dvd),
             static_cast<std::uint32_t>(45000 * n)});
        EXPECT_GT(large.back().bytes.size(), sample::kSubpicturePacketRoom);
    }
    // Pairs of units at one PTS, two to a packet: the second one shown by
    // its own delays.
    std::vector<Unit> pairs;
    const Bytes small = testUnit(0);
    const Bytes smallHd = testUnit(0, sample::UnitLayout::Hd);
    for (std::uint32_t n = 0; n < 6; ++n) {
        pairs.push_back({n % 2 == 0 ? small : smallHd, 90000 * (n / 2 + 1)});
    }
    using enum sample::PtsPlacement;
    struct Shape {
        const char* what;
        const std::vector<Unit>& units;
        sample::PtsPlacement placement;
        std::size_t payload;
    };
    const Shape shapes[] = {
        {"PTS on the first packet, a pack's room each", large, FirstPacket, 2019},
        {"PTS on the first packet, 7 bytes each", large, FirstPacket, 7},
        {"PTS on every packet, a pack's room each", large, EveryPacket, 2019},
        {"PTS on every packet, the header over several", large, EveryPacket, 3},
        {"back to back: each unit starts in the middle of a packet", large, BackToBack, 2019},
        {"back to back, a byte a packet", large, BackToBack, 1},
        {"two units in one packet", pairs, BackToBack, small.size() + smallHd.size()},
    };
    std::vector<Packing> out;
    for (const Shape& shape : shapes) {
        out.push_back(
            {shape.what, shape.units,
             sample::subpicturePackets(timed(shape.units), shape.placement, shape.payload)});
    }
    return out;
}

TEST(SubpictureAssembler, GivesBackTheUnitsOfEveryPacking) {
    for (const Packing& packing : packings()) {
        SCOPED_TRACE(packing.what);
        const Gathered g = gather(packing.packets);
        EXPECT_EQ(g.units, packing.units);
        EXPECT_TRUE(g.warnings.empty()) << g.warnings.front();
    }
}

// A unit whose pixel data holds, from offset `at`, bytes that read as the
// header of a unit of 512 bytes.
Bytes unitWithHeaderLikeBytes(std::size_t pixelBytes, std::size_t at) {
    Bytes pixels(pixelBytes, 0);
    const std::size_t inPixels = at - sample::pixelDataOffset(sample::UnitLayout::Dvd);
    pixels[inPixels] = 0x02;      // size 0x0200
    pixels[inPixels + 3] = 0x10;  // first control sequence at 0x0010
    return sample::subpictureUnit(sample::UnitLayout::Dvd, pixels, {{0, sample::spu::stop(), {}}});
}

// A lost packet costs the unit it belongs to, which is reported, and no
// other: the packet with the next unit's PTS starts that unit, at its first
// byte or after the lost unit's last bytes, whichever the bytes there bear
// out (where both could open a unit, the unit that the bytes would complete
// must have its control sequence where its header says).
TEST(SubpictureAssembler, ALostPacketCostsOnlyItsUnit) {
    std::vector<Unit> units;
    for (int n = 0; n < 4; ++n) {
        units.push_back({testUnit(n + 4), static_cast<std::uint32_t>(90000 * (n + 1))});
    }
    const auto lost = [](std::vector<sample::SubpicturePacket> packets, std::size_t index) {
        packets.erase(packets.begin() + static_cast<std::ptrdiff_t>(index));
        return packets;
    };
    const auto first =
        sample::subpicturePackets(timed(units), sample::PtsPlacement::FirstPacket, 700);
    const auto every =
        sample::subpicturePackets(timed(units), sample::PtsPlacement::EveryPacket, 700);
    const std::size_t packetsOfFirst = (units[0].bytes.size() + 699) / 700;
    ASSERT_GE(packetsOfFirst, 3u);

    // Two units whose packet boundary falls where both readings open a
    // unit: A's last 700 bytes and B share a packet (B's PTS on it), A's
    // tail starting with bytes like a header.
    const Bytes a = unitWithHeaderLikeBytes(2000, 2010 - 700);
    ASSERT_EQ(a.size(), 4u + 2000 + 6);  // header, pixels, one control sequence
    const Bytes b = unitWithHeaderLikeBytes(1500, 700);
    const Unit unitA{a, 90000};
    const Unit unitB{b, 180000};
    const std::vector<sample::SubpicturePacket> tailFirst = {
        {90000, Bytes(a.begin(), a.end() - 700)}, {180000, Bytes(a.end() - 700, a.end()) + b}};
    // A lost its last 700 bytes, and B has bytes like a header 700 bytes in.
    const std::vector<sample::SubpicturePacket> tailLost = {
        {90000, Bytes(a.begin(), a.end() - 700)}, {180000, b}};

    const std::string cutShort = "Subpicture unit at PTS 00015F90 skipped: it ends after ";
    struct Case {
        const char* what;
        std::vector<sample::SubpicturePacket> packets;
        std::vector<Unit> units;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"PTS on the first packet, the unit's last one lost",
         lost(first, packetsOfFirst - 1),
         {units[1], units[2], units[3]},
         {cutShort + std::to_string(700 * (packetsOfFirst - 1)) + " of its " +
          std::to_string(units[0].bytes.size()) + " bytes"}},
        {"PTS on every packet, one in the middle lost",
         lost(every, 1),
         {units[1], units[2], units[3]},
         {cutShort + std::to_string(units[0].bytes.size() - 700) + " of its " +
          std::to_string(units[0].bytes.size()) + " bytes"}},
        {"PTS on the first packet, the first one lost: the rest belongs to no unit",
         lost(first, 0),
         {units[1], units[2], units[3]},
         {std::to_string(units[0].bytes.size() - 700) +
          " subpicture bytes outside any unit skipped"}},
        {"both readings open a unit, the tail comes first", tailFirst, {unitA, unitB}, {}},
        {"both readings open a unit, the tail was lost",
         tailLost,
         {unitB},
         {cutShort + std::to_string(a.size() - 700) + " of its " + std::to_string(a.size()) +
          " bytes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Gathered g = gather(c.packets);
        EXPECT_EQ(g.units, c.units);
        EXPECT_EQ(g.warnings, c.warnings);
    }
}

TEST(SubpictureAssembler, DamageIsReportedOnceAndTheNextUnitRead) {
    const Bytes good = testUnit(0);
    Bytes impossible = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};  // size 0
    Bytes huge = {0x00, 0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x10};
    Gathered g;
    g.assembler.addBytes(Bytes{1, 2, 3});  // before any unit
    g.assembler.startPacket(100);
    g.assembler.addBytes(std::span(good).first(50));  // the rest is lost
    g.assembler.startPacket(200);
    g.assembler.addBytes(impossible);
    g.assembler.startPacket(std::nullopt);
    g.assembler.addBytes(Bytes(300, 0x55));  // more of the impossible unit
    g.assembler.startPacket(300);
    g.assembler.addBytes(huge);
    g.assembler.startPacket(400);
    g.assembler.addBytes(good + Bytes{9, 9});  // two bytes after the unit
    g.assembler.startPacket(500);
    g.assembler.addBytes(std::span(good).first(3));
    g.assembler.finish();
    EXPECT_EQ(g.units, (std::vector<Unit>{{good, 400}}));
    EXPECT_EQ(g.warnings,
              (std::vector<std::string>{
                  "3 subpicture bytes outside any unit skipped",
                  "Subpicture unit at PTS 00000064 skipped: it ends after 50 of its " +
                      std::to_string(good.size()) + " bytes",
                  "Subpicture unit at PTS 000000C8 skipped: its size field says 0 bytes",
                  "Subpicture unit at PTS 0000012C skipped: its size field says 2147483647 bytes",
                  "2 subpicture bytes outside any unit skipped",
                  "Subpicture unit at PTS 000001F4 skipped: the stream ends inside its header",
              }));
    EXPECT_EQ(g.assembler.unitsSkipped(), 4u);
}

// The demultiplexed file of three units, with the units the assembler
// must give back.
struct DemuxedFile {
    Bytes bytes;
    std::vector<Unit> units;
};

DemuxedFile threeUnits() {
    DemuxedFile file;
    for (int n = 0; n < 3; ++n) {
        const Bytes unit =
            testUnit(n * 4, n == 1 ? sample::UnitLayout::Hd : sample::UnitLayout::Dvd);
        const auto pts = static_cast<std::uint32_t>(90000 * (n + 1));
        file.bytes += record(pts) + unit;
        file.units.push_back({unit, pts});
    }
    return file;
}

std::vector<Unit> readDemuxed(const std::vector<Bytes>& pieces,
                              std::vector<std::string>& warnings) {
    Gathered g;
    DemuxedSubpictureReader reader(g.assembler);
    for (const Bytes& piece : pieces) {
        reader.addBytes(piece);
    }
    reader.finish();
    warnings = g.warnings;
    return g.units;
}

TEST(DemuxedSubpictureReader, GivesTheUnitsWhereverTheFileIsCut) {
    const DemuxedFile file = threeUnits();
    for (std::size_t cut = 0; cut <= file.bytes.size(); cut += 7) {
        std::vector<std::string> warnings;
        const auto units = readDemuxed({Bytes(file.bytes.begin(), file.bytes.begin() + cut),
                                        Bytes(file.bytes.begin() + cut, file.bytes.end())},
                                       warnings);
        ASSERT_EQ(units, file.units) << "cut at " << cut;
        ASSERT_TRUE(warnings.empty()) << warnings.front();
    }
}

// The raw file of every packing (a record before each packet with a PTS)
// gives the units back as the packets did, however it is cut.
TEST(DemuxedSubpictureReader, GivesBackTheUnitsOfEveryPacking) {
    for (const Packing& packing : packings()) {
        SCOPED_TRACE(packing.what);
        Bytes file;
        for (const sample::SubpicturePacket& packet : packing.packets) {
            if (packet.pts) {
                file += record(static_cast<std::uint32_t>(*packet.pts));
            }
            file += packet.payload;
        }
        for (const std::size_t cut : {std::size_t{0}, file.size() / 3, file.size() - 5}) {
            std::vector<std::string> warnings;
            const auto units = readDemuxed(
                {Bytes(file.begin(), file.begin() + cut), Bytes(file.begin() + cut, file.end())},
                warnings);
            EXPECT_EQ(units, packing.units) << "cut at " << cut;
            EXPECT_TRUE(warnings.empty()) << warnings.front();
        }
    }
}

TEST(DemuxedSubpictureReader, AUnitCutShortByLostPacketsGivesWayToTheNext) {
    const DemuxedFile file = threeUnits();
    const Bytes& first = file.units[0].bytes;
    // The end of the first unit is lost; the second follows at once.
    const Bytes damaged = record(90000) + Bytes(first.begin(), first.begin() + 30) +
                          record(file.units[1].pts) + file.units[1].bytes;
    std::vector<std::string> warnings;
    EXPECT_EQ(readDemuxed({damaged}, warnings), (std::vector<Unit>{file.units[1]}));
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "Subpicture unit at PTS 00015F90 skipped: it ends after 30 of its " +
                            std::to_string(first.size()) + " bytes"}));
}

TEST(DemuxedSubpictureReader, RecordLikeBytesInsideAUnitStayData) {
    // "SP", four bytes and four zero bytes among the pixel data, followed
    // by no plausible unit: part of the unit.
    Bytes pixels = {'S', 'P', 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes unit =
        sample::subpictureUnit(sample::UnitLayout::Dvd, pixels, {{0, sample::spu::stop(), {}}});
    std::vector<std::string> warnings;
    EXPECT_EQ(readDemuxed({record(7) + unit + Bytes{'S', 'P'}}, warnings),
              (std::vector<Unit>{{unit, 7}}));
    EXPECT_EQ(warnings, (std::vector<std::string>{"2 subpicture bytes outside any unit skipped"}));
}

TEST(SubpictureToPgs, ReportsDamagedUnitsAndWritesTheRest) {
    const Bytes good = testUnit(2);
    Bytes broken = good;
    broken[2] = 0xFF;  // the first control sequence past the end
    Bytes sup;
    std::vector<std::string> warnings;
    SubpictureToPgs converter(
        [&](std::span<const std::uint8_t> bytes) {
            sup.insert(sup.end(), bytes.begin(), bytes.end());
        },
        [&](const std::string& warning) { warnings.push_back(warning); });
    converter.addDemuxedBytes(record(1000) + broken + record(2000) + good);
    converter.finish();
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "1 of 2 subpicture units skipped: the one at PTS 000003E8 (its "
                            "control sequences lie outside the unit)"}));
    const PgsConversionCounts counts = converter.counts();
    EXPECT_EQ(counts.unitsConverted, 1u);
    EXPECT_EQ(counts.unitsSkipped, 1u);
    EXPECT_EQ(counts.displaySetsWritten, 2u);  // shown, then cleared
    ASSERT_GT(sup.size(), 13u);
    EXPECT_EQ(sup[0], 'P');
    EXPECT_EQ(sup[10], 0x16) << "a presentation composition first";
    EXPECT_EQ((std::vector<std::uint8_t>(sup.begin() + 2, sup.begin() + 6)),
              (std::vector<std::uint8_t>{0x00, 0x00, 0x07, 0xD0}))
        << "at the unit's PTS";
}

// However many units are damaged, the stream's warnings come once, at its
// end: the skipped units grouped by their reason with the first PTS of
// each (three reasons named, the rest counted), the stray bytes summed, and
// the units shown without some part.
TEST(SubpictureToPgs, SumsUpWhatItSkippedWhenTheStreamEnds) {
    const Bytes good = testUnit(1);
    Bytes outside = good;
    outside[2] = 0xFF;  // the first control sequence past the end
    const Bytes noArea = sample::subpictureUnit(sample::UnitLayout::Dvd, Bytes(8, 0),
                                                {{0, sample::spu::start(), {}}});
    const Bytes emptyArea = sample::subpictureUnit(
        sample::UnitLayout::Dvd, Bytes(8, 0),
        {{0,
          sample::spu::area(9, 0, 0, 1) + sample::spu::fieldOffsets(4, 4) + sample::spu::start(),
          {}}});
    const Bytes unknownCommand = sample::subpictureUnit(
        sample::UnitLayout::Dvd, Bytes(8, 0),
        {{0,
          sample::spu::area(0, 3, 0, 1) + sample::spu::fieldOffsets(4, 4) + sample::spu::start(),
          {}},
         {9, Bytes{0x42}, {}}});
    std::vector<std::string> warnings;
    PgsConversionOptions options;
    options.name = "OUT.sup";
    SubpictureToPgs converter([](std::span<const std::uint8_t>) {},
                              [&](const std::string& warning) { warnings.push_back(warning); },
                              options);
    converter.addPayload(Bytes{1, 2, 3});  // before any time stamp
    std::uint32_t pts = 0;
    for (int n = 0; n < 40; ++n) {
        converter.startPacket(pts += 9000);
        converter.addPayload(outside);
    }
    converter.startPacket(pts += 9000);
    converter.addPayload(std::span(good).first(20));  // its tail is lost
    converter.startPacket(pts += 9000);
    converter.addPayload(noArea);
    converter.startPacket(pts += 9000);
    converter.addPayload(emptyArea);
    for (int n = 0; n < 5; ++n) {
        converter.startPacket(pts += 9000);
        converter.addPayload(n % 2 == 0 ? good : unknownCommand);
    }
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    converter.finish();
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "43 of 48 subpicture units skipped in OUT.sup: 40 like the one at PTS 00002328 "
                  "(its control sequences lie outside the unit), the one at PTS 0005A168 (it "
                  "ends after 20 of its " +
                      std::to_string(good.size()) +
                      " bytes), the one at PTS 0005C490 (it shows a picture before giving its "
                      "area and pixel data), 1 for other reasons",
                  "3 subpicture bytes outside any unit skipped in OUT.sup",
                  "2 of 48 subpicture units shown in part in OUT.sup: 2 like the one at PTS "
                  "00062E08 (unknown command 42 ends a control sequence)",
              }));
    EXPECT_EQ(converter.counts().unitsSkipped, 43u);
    EXPECT_EQ(converter.counts().unitsConverted, 5u);
}

// Without a video size, the first picture decides the frame.
TEST(SubpictureToPgs, VideoSizeFollowsTheFirstPicture) {
    struct Case {
        sample::UnitLayout layout;
        int y;
        std::optional<VideoSize> given;
        unsigned width, height;
    };
    const Case cases[] = {
        {sample::UnitLayout::Dvd, 400, std::nullopt, 720, 480},
        {sample::UnitLayout::Dvd, 500, std::nullopt, 720, 576},
        {sample::UnitLayout::Dvd, 700, std::nullopt, 1920, 1080},
        {sample::UnitLayout::Hd, 20, std::nullopt, 1920, 1080},
        {sample::UnitLayout::Dvd, 20, VideoSize{1280, 720}, 1280, 720},
    };
    for (const Case& c : cases) {
        sample::SubpictureContent content;
        content.layout = c.layout;
        content.y = c.y;
        content.picture = {16, 8, std::vector<std::uint8_t>(128, 1)};
        content.stopDelay = 10;
        content.palette.assign(256, {});
        content.transparency.assign(256, 0);
        Bytes sup;
        PgsConversionOptions options;
        options.videoSize = c.given;
        SubpictureToPgs converter(
            [&](std::span<const std::uint8_t> b) { sup.insert(sup.end(), b.begin(), b.end()); }, {},
            options);
        converter.startPacket(0);
        converter.addPayload(sample::subpictureUnit(content));
        converter.finish();
        ASSERT_GT(sup.size(), 17u);
        EXPECT_EQ(static_cast<unsigned>(sup[13] << 8 | sup[14]), c.width) << c.y;
        EXPECT_EQ(static_cast<unsigned>(sup[15] << 8 | sup[16]), c.height) << c.y;
    }
}

// With a time origin the PGS times count from it: the PTS of each segment
// (bytes 2-5) is the unit's start less the origin, across a wrap of the
// 32-bit stamps; a picture that ends before the origin is left out and one
// that starts before it starts at zero.
TEST(SubpictureToPgs, TimesCountFromTheOrigin) {
    struct Case {
        const char* what;
        std::uint32_t pts;
        std::uint32_t origin;
        std::optional<std::uint32_t> firstPts;  // none: nothing written
    };
    // The test unit shows from its PTS to 10 x 1024 ticks after it.
    const Case cases[] = {
        {"after the origin", 100000, 93754, 6246},
        {"across the wrap", 0x00000100, 0xFFFFFF00, 0x200},
        {"starts before, ends after", 90000, 95000, 0},
        {"over before the origin", 90000, 190000, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sample::SubpictureContent content;
        content.picture = {16, 8, std::vector<std::uint8_t>(128, 1)};
        content.stopDelay = 10;
        Bytes sup;
        PgsConversionOptions options;
        options.timeOrigin = c.origin;
        SubpictureToPgs converter(
            [&](std::span<const std::uint8_t> b) { sup.insert(sup.end(), b.begin(), b.end()); }, {},
            options);
        converter.startPacket(c.pts);
        converter.addPayload(sample::subpictureUnit(content));
        converter.finish();
        if (!c.firstPts) {
            EXPECT_TRUE(sup.empty());
            continue;
        }
        ASSERT_GT(sup.size(), 6u);
        EXPECT_EQ(static_cast<std::uint32_t>(sup[2] << 24 | sup[3] << 16 | sup[4] << 8 | sup[5]),
                  *c.firstPts);
    }
}

// Units whose 33-bit time stamps wrap past zero (2^33 - 90000 + k * 45000,
// each shown until the next) keep their order and spacing: counted from an
// origin or from the first unit the times keep increasing; kept as their own
// stamps, their low 32 bits wrap as the disc's clock does, and no unit is
// lost there.
TEST(SubpictureToPgs, TimesKeepIncreasingAcrossAPtsWrap) {
    constexpr std::uint64_t kFirst = (std::uint64_t{1} << 33) - 90000;
    constexpr int kUnits = 6;
    const std::uint32_t stop = 176 * 1024;  // the stop delay in ticks
    struct Case {
        const char* what;
        std::optional<std::uint32_t> origin;
        bool fromFirstUnit;
        std::uint32_t firstTime;
    };
    const Case cases[] = {
        {"from an origin 1000 ticks before", static_cast<std::uint32_t>(kFirst - 1000), false,
         1000},
        {"from the first unit", std::nullopt, true, 0},
        {"their own stamps", std::nullopt, false, static_cast<std::uint32_t>(kFirst)},
    };
    // Each a little further right, so that each is a picture of its own.
    std::vector<Bytes> units;
    for (int k = 0; k < kUnits; ++k) {
        sample::SubpictureContent content;
        content.x = 10 * k;
        content.picture = {16, 8, std::vector<std::uint8_t>(128, 1)};
        content.stopDelay = 176;
        units.push_back(sample::subpictureUnit(content));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes sup;
        PgsConversionOptions options;
        options.timeOrigin = c.origin;
        options.fromFirstUnit = c.fromFirstUnit;
        SubpictureToPgs converter(
            [&](std::span<const std::uint8_t> b) { sup.insert(sup.end(), b.begin(), b.end()); }, {},
            options);
        std::vector<test::PgsComposition> expected;
        for (int k = 0; k < kUnits; ++k) {
            converter.startPacket(static_cast<std::uint32_t>(kFirst + 45000 * k));
            converter.addPayload(units[static_cast<std::size_t>(k)]);
            expected.push_back({c.firstTime + 45000u * k, true});
        }
        converter.finish();
        expected.push_back({c.firstTime + 45000u * (kUnits - 1) + stop, false});
        EXPECT_EQ(test::pgsCompositions(sup), expected);
    }
}

}  // namespace
}  // namespace tarnwick::subtitles
