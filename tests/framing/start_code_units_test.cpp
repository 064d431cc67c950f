#include "framing/start_code_units.h"

#include <gtest/gtest.h>

#include "tests/framing/video_feed.h"

namespace tarnwick::framing {
namespace {

using test::Bytes;

struct KeptUnit {
    Bytes bytes;
    std::uint64_t offset = 0;
    bool whole = true;
    // As a framer takes it when a frame starts with the unit; then once more.
    std::optional<std::uint32_t> pts;
    std::optional<std::uint32_t> ptsAgain;
};

struct Splitter {
    std::vector<KeptUnit> units;
    StartCodeUnits splitter{[this](const StartCodeUnits::Unit& unit) {
        const auto pts = splitter.takePts(unit.offset);
        units.push_back({Bytes(unit.bytes.begin(), unit.bytes.end()), unit.offset, unit.whole, pts,
                         splitter.takePts(unit.offset)});
    }};
};

TEST(StartCodeUnits, CutsUnitsAtTheirStartCodesWhereverThePiecesEnd) {
    const Bytes stream = {0x00, 0x00, 0x01, 0xB3, 0x11, 0x00, 0x00, 0x01, 0x00, 0x22,
                          0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x33, 0x00, 0x00};
    for (std::size_t piece = 1; piece <= stream.size(); ++piece) {
        SCOPED_TRACE(piece);
        Splitter s;
        s.splitter.startPacket(std::nullopt);
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            s.splitter.add(std::span<const std::uint8_t>(stream).subspan(
                at, std::min(piece, stream.size() - at)));
        }
        s.splitter.finish();
        ASSERT_EQ(s.units.size(), 3u);
        EXPECT_EQ(s.units[0].bytes, (Bytes{0x00, 0x00, 0x01, 0xB3, 0x11}));
        // Zeros before a start code stay with the unit before it.
        EXPECT_EQ(s.units[1].bytes, (Bytes{0x00, 0x00, 0x01, 0x00, 0x22, 0x00, 0x00}));
        EXPECT_EQ(s.units[1].offset, 5u);
        EXPECT_EQ(s.units[2].bytes, (Bytes{0x00, 0x00, 0x01, 0x01, 0x33, 0x00, 0x00}));
        EXPECT_EQ(s.units[2].offset, 12u);
        EXPECT_EQ(s.splitter.bytesBeforeFirstUnit(), 0u);
    }
}

TEST(StartCodeUnits, APacketsPtsGoesToTheFirstFrameThatStartsInIt) {
    Splitter s;
    s.splitter.startPacket(1000);
    s.splitter.add(Bytes{0x55, 0x00, 0x00});  // lead-in, then a start code across packets
    s.splitter.startPacket(2000);
    s.splitter.add(Bytes{0x01, 0x0D, 0x66, 0x00, 0x00, 0x01, 0x0D, 0x77});
    s.splitter.startPacket(std::nullopt);
    s.splitter.add(Bytes{0x00, 0x00, 0x01, 0x0D});
    s.splitter.finish();
    ASSERT_EQ(s.units.size(), 3u);
    EXPECT_EQ(s.splitter.bytesBeforeFirstUnit(), 1u);
    // The first unit starts in the first packet, where its start code does.
    EXPECT_EQ(s.units[0].pts, 1000u);
    // The second starts in the second packet: its PTS, once.
    EXPECT_EQ(s.units[1].pts, 2000u);
    EXPECT_EQ(s.units[1].ptsAgain, std::nullopt);
    // The third starts in a packet without one.
    EXPECT_EQ(s.units[2].pts, std::nullopt);
}

TEST(StartCodeUnits, AnOverlongUnitIsCutAndTheRestUpToTheNextStartCodeDropped) {
    Splitter s;
    s.splitter.startPacket(0);
    s.splitter.add(Bytes{0x00, 0x00, 0x01, 0x0D});
    const Bytes fill(1 << 20, 0x5A);
    for (std::size_t n = 0; n < 20; ++n) {
        s.splitter.add(fill);
    }
    s.splitter.add(Bytes{0x00, 0x00, 0x01, 0x0F, 0x42});
    s.splitter.finish();
    ASSERT_EQ(s.units.size(), 2u);
    EXPECT_FALSE(s.units[0].whole);
    EXPECT_LE(s.units[0].bytes.size(), StartCodeUnits::kMaxUnitBytes + fill.size());
    EXPECT_TRUE(s.units[1].whole);
    EXPECT_EQ(s.units[1].bytes, (Bytes{0x00, 0x00, 0x01, 0x0F, 0x42}));
    EXPECT_EQ(s.units[1].offset, 4u + 20 * fill.size());
}

}  // namespace
}  // namespace tarnwick::framing
