/*
 * Tests the Dolby framer through runFramer. AC-3 and E-AC-3 input must come out as one block per
 * frame, with an independent frame and its dependent frames in one block. Block times must follow
 * packet stamps or count on by the frame duration, and track settings must come from the first
 * block. Damage, orphaned dependent frames, frames before the first stamp, and stamps that wrap
 * must each give the expected blocks and warnings. Streams are built with the audio_frames
 * builders and fed in pieces of several sizes, so the results can't depend on where reads split
 * the data.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/framing/audio_frames.h"
#include "tests/framing/framer_run.h"

namespace tarnwick::framing::test {
namespace {

using sample::operator+;
using sample::operator+=;

constexpr StreamCoding kDolby{StreamKind::Audio, VideoCoding::Mpeg2, AudioCoding::DolbyDigital};
// 2880 ticks of the 90 kHz stamp clock: 90000 * 0.032.
constexpr std::uint32_t kFrameTicks = 2880;  // 1536 samples at 48 kHz: 32 ms

// Parallel per-frame records: frames[n] starts at byte starts[n] of bytes and has the stamp time
// times[n].
struct Stream {
    Bytes bytes;
    std::vector<Bytes> frames;
    std::vector<std::size_t> starts;
    std::vector<std::uint32_t> times;
};

void append(Stream& stream, const Bytes& frame, std::uint32_t time) {
    // The start is taken before the frame is appended, so it is the frame's own offset.
    stream.starts.push_back(stream.bytes.size());
    stream.times.push_back(time);
    stream.frames.push_back(frame);
    stream.bytes += frame;
}

// Six AC-3 frames of three sizes from 1 s on, with 100 ms missing after the
// third, so that only the stamps tell where the fourth one starts.
Stream sixFrames() {
    Stream stream;
    std::uint32_t time = 90000;
    for (std::uint8_t n = 0; n < 6; ++n) {
        // Codes 0, 2 and 4 give 32, 48 and 64 kbit/s: frames of 128, 192 and 256 bytes, 1152 bytes
        // for all six.
        append(stream, ac3Frame({0, static_cast<unsigned>(2 * (n % 3)), 2, false}, 0x10 + n), time);
        // Frames 0 to 2 sit at 90000, 92880 and 95760; frame 3 sits at 95760 + 2880 + 9000 =
        // 107640.
        time += kFrameTicks + (n == 2 ? 9000 : 0);
    }
    return stream;
}

// What the frames' times must be: a frame that starts first in a packet with
// a stamp has the stamp; any other follows the frame before by 32 ms.
std::vector<std::int64_t> expectedTimes(const Stream& stream,
                                        const std::vector<TestPacket>& packets,
                                        std::size_t packetBytes) {
    std::vector<std::int64_t> times;
    std::size_t packet = 0;
    // SIZE_MAX makes the first frame always count as first in its packet.
    std::size_t lastPacket = SIZE_MAX;
    for (std::size_t n = 0; n < stream.starts.size(); ++n) {
        // Treats the packets as packetBytes long. With 100-byte packets frame 3 starts at byte
        // 576, in packet 5, while frame 2 starts in packet 3.
        packet = stream.starts[n] / packetBytes;
        const bool first = packet != lastPacket;
        lastPacket = packet;
        if (first && packets[packet].pts) {
            times.push_back(ticksNs(*packets[packet].pts));
        } else {
            // With 2000-byte packets all six frames share packet 0, so frame 3 gets 96 ms after
            // frame 0 instead of its stamped time, and the 100 ms gap is not visible.
            times.push_back(times.back() + 32'000'000);
        }
    }
    return times;
}

TEST(DolbyFramer, CutsAc3FramesAndTimesThemByTheirPackets) {
    const Stream stream = sixFrames();
    for (const std::size_t packetBytes : {std::size_t{100}, std::size_t{192}, std::size_t{2000}}) {
        for (const Stamps stamps : {Stamps::EveryPacket, Stamps::FirstPacketOnly}) {
            // Pieces of 1 byte feed the framer byte by byte; 4096 gives it the whole stream at
            // once.
            for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
                SCOPED_TRACE("packets of " + std::to_string(packetBytes) + ", pieces of " +
                             std::to_string(piece) +
                             (stamps == Stamps::EveryPacket ? ", stamps on every packet"
                                                            : ", a stamp on the first only"));
                const auto packets =
                    packetize(stream.bytes, packetBytes, stream.starts, stream.times, stamps);
                const FramerOutput out = runFramer(kDolby, packets, piece);
                const auto times = expectedTimes(stream, packets, packetBytes);
                ASSERT_EQ(out.blocks.size(), stream.frames.size());
                for (std::size_t n = 0; n < out.blocks.size(); ++n) {
                    EXPECT_EQ(out.blocks[n].bytes, stream.frames[n]) << n;
                    EXPECT_EQ(out.blocks[n].timeNs, times[n]) << n;
                    EXPECT_EQ(out.blocks[n].durationNs, 32'000'000);
                    // Every AC-3 frame lasts 32 ms and each one is a key frame.
                    EXPECT_TRUE(out.blocks[n].keyFrame);
                }
                EXPECT_TRUE(out.warnings.empty());
            }
        }
    }
}

TEST(DolbyFramer, TrackSettingsFollowTheFirstBlock) {
    struct Case {
        const char* name;
        Bytes stream;
        const char* codecId;
        double rate;
        std::uint32_t channels;
        std::int64_t durationNs;
        std::size_t blockBytes;
    };
    // 100 words make a 200-byte dependent frame, and its map adds a rear pair, taking 5.1 to 8
    // channels.
    const Eac3Header dependent71{1, 0, 100, 0, 3, 2, false, 0x0200};  // Lrs/Rrs
    const Eac3Header dependentNoMap{1, 0, 80, 0, 3, 2, false, {}};
    const Case cases[] = {
        {"AC-3 5.1 at 48 kHz", ac3Frame({0, 20, 7, true}, 1) + ac3Frame({0, 20, 7, true}, 2),
         "A_AC3", 48000, 6, 32'000'000, 768},
        // 1536 samples at 44.1 kHz: 34.829931... ms.
        // 40 kbit/s: 87.07 words, rounded down, and one more for an odd code.
        {"AC-3 1/0 at 44.1 kHz", ac3Frame({1, 3, 1, false}, 1) + ac3Frame({1, 3, 1, false}, 2),
         "A_AC3", 44100, 1, 34'829'932, 176},
        {"AC-3 at 32 kHz", ac3Frame({2, 0, 2, false}, 1) + ac3Frame({2, 0, 2, false}, 2), "A_AC3",
         32000, 2, 48'000'000, 192},
        // Two blocks of 256 samples: 10.666... ms.
        {"E-AC-3 of two blocks",
         eac3Frame({0, 0, 64, 0, 1, 7, true, {}}, 1) + eac3Frame({0, 0, 64, 0, 1, 7, true, {}}, 2),
         "A_EAC3", 48000, 6, 10'666'667, 128},
        {"E-AC-3 5.1 and a dependent 2/0 mapped to the rear pair",
         eac3Frame({0, 0, 64, 0, 3, 7, true, {}}, 1) + eac3Frame(dependent71, 2) +
             eac3Frame({0, 0, 64, 0, 3, 7, true, {}}, 3) + eac3Frame(dependent71, 4),
         "A_EAC3", 48000, 8, 32'000'000, 128 + 200},
        // mkvmerge: an AC-3 core with dependent frames is one E-AC-3 track;
        // a dependent frame without a channel map adds no channel.
        {"AC-3 core and a dependent frame without a map",
         ac3Frame({0, 20, 7, true}, 1) + eac3Frame(dependentNoMap, 2) +
             ac3Frame({0, 20, 7, true}, 3) + eac3Frame(dependentNoMap, 4),
         "A_EAC3", 48000, 6, 32'000'000, 768 + 160},
        {"AC-3 core 2/0 and a dependent frame mapped to left and right",
         ac3Frame({0, 0, 2, false}, 1) + eac3Frame({1, 0, 64, 0, 3, 2, false, 0xA000}, 2) +
             ac3Frame({0, 0, 2, false}, 3) + eac3Frame({1, 0, 64, 0, 3, 2, false, 0xA000}, 4),
         "A_EAC3", 48000, 2, 32'000'000, 128 + 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One packet stamped 0 holds both frames, so the second block's time must equal the
        // default duration.
        const FramerOutput out = runFramer(kDolby, {{0, c.stream, {}}}, 1000);
        ASSERT_TRUE(out.track);
        EXPECT_EQ(out.track->codecId, c.codecId);
        ASSERT_TRUE(out.track->audio);
        EXPECT_EQ(out.track->audio->samplingFrequency, c.rate);
        EXPECT_EQ(out.track->audio->channels, c.channels);
        EXPECT_EQ(out.track->defaultDurationNs, c.durationNs);
        EXPECT_TRUE(out.track->codecPrivate.empty());
        ASSERT_EQ(out.blocks.size(), 2u);
        // A block holds the independent frame plus its dependent frame, for example 128 + 200
        // bytes.
        EXPECT_EQ(out.blocks[0].bytes.size(), c.blockBytes);
        EXPECT_EQ(out.blocks[1].timeNs, c.durationNs);
        EXPECT_TRUE(out.warnings.empty()) << out.warnings.front();
    }
}

// Each packet holds one frame's start, so that every frame after damage has
// a stamp of its own and must keep it.
TEST(DolbyFramer, SkipsDamageAndKeepsTheTimesOfTheFramesAfter) {
    const Bytes good = ac3Frame({0, 0, 2, false}, 0x55);
    Bytes badHeader = good;
    // Byte 4 holds fscod in its top two bits; 0xC0 sets fscod 3 and frmsizecod 0.
    badHeader[4] = 0xC0;  // fscod 3: reserved
    // Starts with the sync word; the 0x01 in byte 4 reads as fscod 0 and frmsizecod 1, a 128-byte
    // frame that would run into the next packet's frame.
    const Bytes garbage = {0x0B, 0x77, 0x00, 0x0B, 0x01, 0x02, 0x03};
    struct Case {
        const char* name;
        std::vector<Bytes> packets;  // each starts a frame, or damage
        std::vector<std::size_t> goodPackets;
        std::vector<std::string> kinds;
    };
    // The first 60 of the frame's 128 bytes.
    const Bytes cut(good.begin(), good.begin() + 60);
    const Case cases[] = {
        {"garbage between frames", {good, garbage + good, good}, {0, 1, 2}, {"no whole frame"}},
        {"a cut frame", {good, cut, good, good}, {0, 2, 3}, {"no whole frame"}},
        {"a reserved rate", {good, good, badHeader, good}, {0, 1, 3}, {"no whole frame"}},
        {"garbage first", {garbage, good, good}, {1, 2}, {"no whole frame"}},
        {"a cut frame at the end", {good, good, cut}, {0, 1}, {"cut frame at the end"}},
        {"damage of two kinds",
         {good, garbage, good, cut},
         {0, 2},
         {"no whole frame", "cut frame at the end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TestPacket> packets;
        for (std::size_t n = 0; n < c.packets.size(); ++n) {
            // Packet n is stamped (n + 1) * 100 ms, so a block's time shows which packet it came
            // from.
            packets.push_back({static_cast<std::uint32_t>(9000 * (n + 1)), c.packets[n], {}});
        }
        for (const std::size_t piece : {std::size_t{1}, std::size_t{50}, std::size_t{1000}}) {
            const FramerOutput out = runFramer(kDolby, packets, piece);
            ASSERT_EQ(out.blocks.size(), c.goodPackets.size());
            for (std::size_t n = 0; n < out.blocks.size(); ++n) {
                EXPECT_EQ(out.blocks[n].bytes, good);
                EXPECT_EQ(out.blocks[n].timeNs, ticksNs(9000 * (c.goodPackets[n] + 1)));
            }
            ASSERT_EQ(out.warnings.size(), c.kinds.size());
            // Warnings are checked in order, one for each kind of damage.
            for (std::size_t n = 0; n < c.kinds.size(); ++n) {
                EXPECT_NE(out.warnings[n].find(c.kinds[n]), std::string::npos) << out.warnings[n];
            }
        }
    }
}

TEST(DolbyFramer, DependentFramesWithoutTheirIndependentFrameAreSkipped) {
    const Bytes dependent = eac3Frame({1, 0, 64, 0, 3, 2, false, {}}, 1);
    const Bytes independent = eac3Frame({0, 0, 64, 0, 3, 2, false, {}}, 2);
    const FramerOutput out =
        runFramer(kDolby, {{0, dependent + dependent + independent + dependent, {}}}, 100);
    ASSERT_EQ(out.blocks.size(), 1u);
    EXPECT_EQ(out.blocks[0].bytes, independent + dependent);
    EXPECT_EQ(out.blocks[0].timeNs, 0);
    ASSERT_EQ(out.warnings.size(), 1u);
    EXPECT_NE(out.warnings[0].find(
                  "skipped 256 bytes in 2 places: dependent frame without its independent frame"),
              std::string::npos)
        << out.warnings[0];
}

TEST(DolbyFramer, FramesBeforeTheFirstStampCannotBePlaced) {
    const Bytes frame = ac3Frame({0, 0, 2, false}, 1);
    // The first packet has no stamp, so its frame is dropped; the packet stamped 900 gives two
    // frames, 32 ms apart.
    const FramerOutput out = runFramer(kDolby, {{{}, frame, {}}, {900, frame + frame, {}}}, 64);
    ASSERT_EQ(out.blocks.size(), 2u);
    EXPECT_EQ(out.blocks[0].timeNs, ticksNs(900));
    EXPECT_EQ(out.blocks[1].timeNs, ticksNs(900) + 32'000'000);
    ASSERT_EQ(out.warnings.size(), 1u);
    EXPECT_NE(out.warnings[0].find("before the stream's first time stamp"), std::string::npos);
}

// The times stay on the stream's clock line where the 32-bit stamps wrap
// past zero, and a stream without frames gives nothing and no warning.
TEST(DolbyFramer, TimesCountOnAcrossAWrapOfTheStamps) {
    const Bytes frame = ac3Frame({0, 0, 2, false}, 1);
    std::vector<TestPacket> packets;
    for (std::uint32_t n = 0; n < 4; ++n) {
        // The second stamp wraps to 0 as a uint32, yet its expected time is 4294967296 ticks, so
        // the framer must count on past the wrap.
        packets.push_back({0xFFFFFFFFu - 2879 + n * kFrameTicks, frame, {}});
    }
    const FramerOutput out = runFramer(kDolby, packets, 1000);
    ASSERT_EQ(out.blocks.size(), 4u);
    for (std::size_t n = 0; n < 4; ++n) {
        EXPECT_EQ(out.blocks[n].timeNs,
                  ticksNs(0xFFFFFFFFll - 2879 + static_cast<std::int64_t>(n) * kFrameTicks));
    }

    // An empty input gives no blocks, no warnings and no track.
    const FramerOutput empty = runFramer(kDolby, {}, 1000);
    EXPECT_TRUE(empty.blocks.empty());
    EXPECT_TRUE(empty.warnings.empty());
    EXPECT_FALSE(empty.track);
}

}  // namespace
}  // namespace tarnwick::framing::test
