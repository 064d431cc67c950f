#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/framing/audio_frames.h"
#include "tests/framing/framer_run.h"

namespace tarnwick::framing::test {
namespace {

using sample::operator+;
using sample::operator+=;

constexpr StreamCoding kMlp{StreamKind::Audio, VideoCoding::Mpeg2, AudioCoding::Mlp};

std::int64_t unitsNs(std::int64_t units) {
    return (units * 40 * 1'000'000'000 + 24000) / 48000;
}

// Two groups of a unit with a major sync and three without.
std::vector<Bytes> eightUnits() {
    std::vector<Bytes> units;
    for (std::uint8_t n = 0; n < 8; ++n) {
        units.push_back(trueHdUnit({n % 4 == 0, true, 0, 1, 40u + 2u * n}, 0x60 + n));
    }
    return units;
}

TEST(TrueHdFramer, EachAccessUnitIsABlockAndMajorSyncsAreKeyFrames) {
    const std::vector<Bytes> units = eightUnits();
    Bytes stream;
    std::vector<std::size_t> starts;
    std::vector<std::uint32_t> times;
    for (std::size_t n = 0; n < units.size(); ++n) {
        starts.push_back(stream.size());
        times.push_back(static_cast<std::uint32_t>(90000 + 75 * n));  // 40 samples: 75 ticks
        stream += units[n];
    }
    for (const std::size_t packetBytes : {std::size_t{30}, std::size_t{97}, std::size_t{1000}}) {
        for (const Stamps stamps : {Stamps::EveryPacket, Stamps::FirstPacketOnly}) {
            for (const std::size_t piece : {std::size_t{1}, std::size_t{13}, std::size_t{4096}}) {
                SCOPED_TRACE(std::to_string(packetBytes) + " " + std::to_string(piece));
                const auto out =
                    runFramer(kMlp, packetize(stream, packetBytes, starts, times, stamps), piece);
                ASSERT_EQ(out.blocks.size(), units.size());
                for (std::size_t n = 0; n < units.size(); ++n) {
                    EXPECT_EQ(out.blocks[n].bytes, units[n]) << n;
                    EXPECT_EQ(out.blocks[n].keyFrame, n % 4 == 0) << n;
                    // The stamps agree with the count to the tick.
                    EXPECT_NEAR(static_cast<double>(out.blocks[n].timeNs),
                                static_cast<double>(ticksNs(90000) + unitsNs(n)), 1.0)
                        << n;
                }
                EXPECT_TRUE(out.warnings.empty());
            }
        }
    }
}

TEST(TrueHdFramer, TrackSettingsComeFromTheMajorSync) {
    struct Case {
        const char* name;
        TrueHdUnit major;
        const char* codecId;
        double rate;
        std::uint32_t channels;
        std::int64_t durationNs;
    };
    const Case cases[] = {
        {"TrueHD stereo", {true, true, 0, 1, 40}, "A_TRUEHD", 48000, 2, 833'333},
        // L/R, C, LFE, Ls/Rs, Lbs/Rbs: 7.1; 80 samples at 96 kHz.
        {"TrueHD 7.1 at 96 kHz", {true, true, 1, 0x4F, 40}, "A_TRUEHD", 96000, 8, 833'333},
        {"TrueHD at 44.1 kHz", {true, true, 8, 0x0F, 40}, "A_TRUEHD", 44100, 6, 907'029},
        // Assignment 12: L, R, C, LFE, Ls, Rs.
        {"MLP 5.1 at 192 kHz", {true, false, 2, 12, 40}, "A_MLP", 192000, 6, 833'333},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrueHdUnit minor = c.major;
        minor.majorSync = false;
        const auto out = runFramer(
            kMlp, {{0, trueHdUnit(c.major, 1) + trueHdUnit(minor, 2) + trueHdUnit(minor, 3), {}}},
            64);
        ASSERT_TRUE(out.track);
        EXPECT_EQ(out.track->codecId, c.codecId);
        EXPECT_EQ(out.track->audio->samplingFrequency, c.rate);
        EXPECT_EQ(out.track->audio->channels, c.channels);
        EXPECT_EQ(out.track->defaultDurationNs, c.durationNs);
        ASSERT_EQ(out.blocks.size(), 3u);
        EXPECT_EQ(out.blocks[1].timeNs, c.durationNs);
    }
}

// Without a sync word of their own, the units after damage cannot be told
// from garbage: the stream is taken up again at the next major sync, which
// keeps its own time.
TEST(TrueHdFramer, DamageSkipsToTheNextMajorSync) {
    const std::vector<Bytes> units = eightUnits();
    Bytes minorFlipped = units[2];
    minorFlipped[2] ^= 0x01;  // the parity fails
    struct Case {
        const char* name;
        std::vector<Bytes> packets;
        std::vector<std::size_t> kept;  // of the units
    };
    const Case cases[] = {
        {"garbage",
         {units[0], units[1], Bytes{1, 2, 3}, units[2] + units[3], units[4], units[5]},
         // The unit before the damage goes too: only the unit after one
         // confirms it.
         {0, 4, 5}},
        {"a failed parity",
         {units[0], units[1], minorFlipped, units[3], units[4], units[5]},
         {0, 4, 5}},
        {"a cut unit",
         {units[0], units[1], Bytes(units[2].begin(), units[2].begin() + 10), units[3], units[4],
          units[5]},
         {0, 1, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TestPacket> packets;
        for (std::size_t n = 0; n < c.packets.size(); ++n) {
            packets.push_back({static_cast<std::uint32_t>(1000 * (n + 1)), c.packets[n], {}});
        }
        const auto out = runFramer(kMlp, packets, 5);
        ASSERT_EQ(out.blocks.size(), c.kept.size());
        for (std::size_t n = 0; n < c.kept.size(); ++n) {
            EXPECT_EQ(out.blocks[n].bytes, units[c.kept[n]]);
        }
        // The major sync after the damage has its packet's stamp.
        EXPECT_EQ(out.blocks[c.kept.size() - 2].timeNs, ticksNs(5000));
        EXPECT_EQ(out.blocks[c.kept.size() - 1].timeNs, ticksNs(6000));
        ASSERT_EQ(out.warnings.size(), 1u);
        EXPECT_NE(out.warnings[0].find("bytes that are no whole frame"), std::string::npos);
    }
}

}  // namespace
}  // namespace tarnwick::framing::test
