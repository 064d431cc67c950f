/*
 * Checks the subpicture framer against the converter that writes .sup files. Sample subpicture
 * units, stamped near the wrap of the 32-bit 90 kHz clock, are cut into packets and framed by
 * runFramer in pieces of a chosen size. Each display set must come out as one key-frame block,
 * timed from its unit's stamp. testPackets turns the sample packets into framer input, and supOf
 * runs the same input through SubpictureToPgs. The blocks, given back their .sup segment headers,
 * are then compared with that file byte for byte. Further tests cover a display set whose own
 * stamp wraps, and a cut unit that is skipped with a warning.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sample/sample_subpictures.h"
#include "sample/subpicture_packets.h"
#include "subtitles/subpicture_to_pgs.h"
#include "tests/framing/framer_run.h"

namespace tarnwick::framing::test {
namespace {

using sample::operator+=;

// The stream description handed to runFramer by every test in this file.
constexpr StreamCoding kSubpicture{StreamKind::Subpicture, VideoCoding::Mpeg2,
                                   AudioCoding::DolbyDigital};

std::vector<TestPacket> testPackets(const std::vector<sample::SubpicturePacket>& packets) {
    std::vector<TestPacket> out;
    for (const auto& packet : packets) {
        // The cast keeps only the low 32 bits of a sample stamp, e.g. 0x100000000 + 180000 becomes
        // 180000; a packet without a stamp stays without one.
        out.push_back(
            {packet.pts ? std::optional(static_cast<std::uint32_t>(*packet.pts)) : std::nullopt,
             packet.payload,
             {}});
    }
    return out;
}

// What the converter writes as a .sup file of the same packets.
Bytes supOf(const std::vector<TestPacket>& packets) {
    Bytes sup;
    subtitles::SubpictureToPgs converter(
        [&sup](std::span<const std::uint8_t> bytes) {
            // Each piece the converter writes is appended in the order written, so sup is the
            // whole file only after finish().
            sup.insert(sup.end(), bytes.begin(), bytes.end());
        },
        {});
    for (const TestPacket& packet : packets) {
        converter.startPacket(packet.pts);
        converter.addPayload(packet.payload);
    }
    converter.finish();
    return sup;
}

// Three units two seconds apart, each shown for two seconds from its PTS:
// the first starts 1 s before the stamps wrap past zero.
std::vector<sample::TimedUnit> threeUnits() {
    std::vector<sample::TimedUnit> units;
    for (int n = 0; n < 3; ++n) {
        // Stamps are 0xFFFFFFFF - 89999 plus 270000 ticks per unit, masked to 32 bits. The first
        // is 90000 ticks short of the wrap, the second masks to 180000 and the third to 450000.
        units.push_back(
            {sample::subpictureUnit(sample::sampleSubpictureContent(n, 0)),
             (0xFFFFFFFFull - 89999 + 270000ull * static_cast<unsigned>(n)) & 0xFFFFFFFFull});
    }
    return units;
}

TEST(PgsFramer, EachDisplaySetIsABlockOfItsSegmentsAtItsPts) {
    const auto units = threeUnits();
    // The expected clearing times use unit 0's stop delay for all three units; each delay unit
    // counts 1024 ticks.
    const std::uint16_t stopDelay = *sample::sampleSubpictureContent(0, 0).stopDelay;
    // Every way of placing stamps in the packets must give the same blocks and the same .sup file.
    for (const auto placement :
         {sample::PtsPlacement::FirstPacket, sample::PtsPlacement::EveryPacket,
          sample::PtsPlacement::BackToBack}) {
        // Pieces of 5 bytes split segment headers across calls; 4096-byte pieces split far less.
        for (const std::size_t piece : {std::size_t{5}, std::size_t{4096}}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(placement)) + " " + std::to_string(piece));
            const auto packets = testPackets(sample::subpicturePackets(units, placement, 700));
            const auto out = runFramer(kSubpicture, packets, piece);
            ASSERT_TRUE(out.track);
            EXPECT_EQ(out.track->codecId, "S_HDMV/PGS");
            EXPECT_TRUE(out.track->codecPrivate.empty());
            EXPECT_TRUE(out.warnings.empty());
            // A picture and its clearing two seconds later, for each unit.
            ASSERT_EQ(out.blocks.size(), 6u);
            const std::int64_t first = 0xFFFFFFFFll - 89999;
            for (std::size_t n = 0; n < 6; ++n) {
                // Expected times count on past 2^32 instead of wrapping. Block n belongs to unit n
                // / 2, and an odd n is its clearing, e.g. n = 3 is 0xFFFFFFFF - 89999 + 270000 +
                // 1024 * stopDelay ticks.
                const std::int64_t ticks = first + 270000 * static_cast<std::int64_t>(n / 2) +
                                           (n % 2 == 1 ? 1024 * stopDelay : 0);
                EXPECT_EQ(out.blocks[n].timeNs, ticksNs(ticks)) << n;
                EXPECT_TRUE(out.blocks[n].keyFrame);
                const Bytes& block = out.blocks[n].bytes;
                ASSERT_GE(block.size(), 3u);
                // 0x16 is the presentation composition segment type, and 80 00 00 is the end
                // segment with a zero length, so a block starts and ends one display set.
                EXPECT_EQ(block.front(), 0x16) << "a presentation composition first";
                EXPECT_EQ(Bytes(block.end() - 3, block.end()), (Bytes{0x80, 0x00, 0x00}));
            }
            // Put back in front of each segment, "PG", PTS and DTS give the
            // .sup file segment for segment.
            const Bytes sup = supOf(packets);
            Bytes rebuilt;
            for (const FramedBlock& block : out.blocks) {
                // Times past 2^32 ticks come back as the wrapped stamps the converter writes; the
                // added 50000 rounds to the nearest tick.
                const auto pts = static_cast<std::uint32_t>((block.timeNs * 9 + 50000) /
                                                            100000);  // ns to 90 kHz, low 32 bits
                for (std::size_t at = 0; at + 3 <= block.bytes.size();) {
                    // A segment is a type byte and a big-endian 16-bit length of what follows, so
                    // it spans 3 + length bytes, e.g. 80 00 00 spans 3.
                    const std::size_t size =
                        3 +
                        (static_cast<std::size_t>(block.bytes[at + 1]) << 8 | block.bytes[at + 2]);
                    // A .sup segment header: "PG", the PTS big-endian, then a DTS of zero.
                    rebuilt += Bytes{'P',
                                     'G',
                                     static_cast<std::uint8_t>(pts >> 24),
                                     static_cast<std::uint8_t>(pts >> 16),
                                     static_cast<std::uint8_t>(pts >> 8),
                                     static_cast<std::uint8_t>(pts),
                                     0,
                                     0,
                                     0,
                                     0};
                    rebuilt.insert(rebuilt.end(),
                                   block.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                   block.bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
                    at += size;
                }
            }
            EXPECT_EQ(rebuilt, sup);
        }
    }
}

// A unit 1 s before the stamps wrap whose picture starts 1.17 s after its
// PTS: the display set's 32-bit PTS has wrapped, its time has not.
TEST(PgsFramer, ADisplaySetPastTheWrapOfItsUnitsStampCountsOn) {
    sample::SubpictureContent content = sample::sampleSubpictureContent(0, 0);
    // 103 * 1024 = 105472 ticks is more than the 90000 left before the wrap, so the picture's
    // stamp wraps while the unit's does not.
    content.startDelay = 103;  // 105472 ticks
    content.stopDelay = 200;
    const std::uint64_t pts = 0xFFFFFFFFull - 89999;
    const auto packets = testPackets(sample::subpicturePackets(
        {{sample::subpictureUnit(content), pts}}, sample::PtsPlacement::FirstPacket, 700));
    const auto out = runFramer(kSubpicture, packets, 4096);
    ASSERT_EQ(out.blocks.size(), 2u);
    // Both times count on from the unit's unwrapped stamp, past 2^32 ticks.
    EXPECT_EQ(out.blocks[0].timeNs, ticksNs(static_cast<std::int64_t>(pts) + 103 * 1024));
    EXPECT_EQ(out.blocks[1].timeNs, ticksNs(static_cast<std::int64_t>(pts) + 200 * 1024));
}

TEST(PgsFramer, DamagedUnitsAreToldAndTheOthersKeepTheirTimes) {
    auto units = threeUnits();
    units[1].bytes.resize(units[1].bytes.size() / 2);  // cut: its size says more
    const auto packets =
        testPackets(sample::subpicturePackets(units, sample::PtsPlacement::FirstPacket, 700));
    const auto out = runFramer(kSubpicture, packets, 64);
    // Units 0 and 2 still give a picture and a clearing each, four blocks in all; block 2, unit
    // 2's picture, keeps its time 540000 ticks after the first stamp.
    ASSERT_EQ(out.blocks.size(), 4u);
    EXPECT_EQ(out.blocks[2].timeNs, ticksNs(0xFFFFFFFFll - 89999 + 540000));
    // Only the first warning is checked; it counts the skipped units out of all units.
    ASSERT_FALSE(out.warnings.empty());
    EXPECT_NE(out.warnings[0].find("1 of 3 subpicture units skipped"), std::string::npos)
        << out.warnings[0];
}

}  // namespace
}  // namespace tarnwick::framing::test
