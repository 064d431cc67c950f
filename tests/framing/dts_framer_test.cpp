/*
 * Checks the DTS framer through runFramer: streams are built from core frames and extension
 * substreams, cut into packets with packetize and fed in pieces. The blocks, times, durations,
 * track settings and warnings that come out are compared with what was built. Block times follow a
 * count of 512-sample frames from the last stamp taken, so the tests also cover stamps that jump,
 * are absent, or sit on skipped bytes.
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

constexpr StreamCoding kDts{StreamKind::Audio, VideoCoding::Mpeg2, AudioCoding::DtsHd};
// 512 / 48000 s is 10,666,666.67 ns, rounded to the nearest ns.
constexpr std::int64_t kFrameNs = 10'666'667;  // 512 samples at 48 kHz

// Core frames, each followed by an extension substream frame, go out as
// blocks of both whatever the packets and pieces.
TEST(DtsFramer, BlocksHoldACoreFrameAndItsExtension) {
    Bytes stream;
    std::vector<Bytes> blocks;
    std::vector<std::size_t> starts;
    std::vector<std::uint32_t> times;
    for (std::uint8_t n = 0; n < 5; ++n) {
        starts.push_back(stream.size());
        // In 90 kHz ticks a 512-sample frame is exactly 960 ticks; blocks 3 and 4 get 900 ticks
        // more, so their stamps sit 10 ms past the count.
        times.push_back(45000 + 960 * n + (n >= 3 ? 900 : 0));  // 10 ms missing before the 4th
        blocks.push_back(dtsCoreFrame({}, 0x20 + n) + dtsExtension(300 + n, 0x40 + n));
        stream += blocks.back();
    }
    // Packets of 500 bytes split frames across packets while 2000 bytes hold several; pieces of 3
    // bytes split each frame over many addPayload calls.
    for (const std::size_t packetBytes : {std::size_t{500}, std::size_t{2000}}) {
        for (const Stamps stamps : {Stamps::EveryPacket, Stamps::FirstPacketOnly}) {
            for (const std::size_t piece : {std::size_t{3}, std::size_t{4096}}) {
                SCOPED_TRACE(std::to_string(packetBytes) + " " + std::to_string(piece));
                const auto out =
                    runFramer(kDts, packetize(stream, packetBytes, starts, times, stamps), piece);
                ASSERT_EQ(out.blocks.size(), blocks.size());
                // From the last stamp taken, 512 samples a block.
                std::int64_t anchor = ticksNs(45000);
                std::int64_t count = 0;
                for (std::size_t n = 0; n < blocks.size(); ++n) {
                    // With every packet stamped, a block that begins in another packet than the
                    // block before is the first frame starting there and so carries that packet's
                    // stamp, and the count restarts from it. With only the first packet stamped
                    // the 10 ms jump is never seen and the count runs on from 45000.
                    if (stamps == Stamps::EveryPacket && n > 0 &&
                        starts[n] / packetBytes != starts[n - 1] / packetBytes) {
                        anchor = ticksNs(times[n]);
                        count = 0;
                    }
                    EXPECT_EQ(out.blocks[n].bytes, blocks[n]) << n;
                    // Adding 24000 before dividing by 48000 rounds to the nearest ns: count 1
                    // gives 10,666,667.
                    EXPECT_EQ(out.blocks[n].timeNs,
                              anchor + (count * 512 * 1'000'000'000 + 24000) / 48000)
                        << n;
                    EXPECT_EQ(out.blocks[n].durationNs, kFrameNs);
                    ++count;
                }
                // A 10 ms stamp jump re-anchors the count without a warning.
                EXPECT_TRUE(out.warnings.empty());
            }
        }
    }
}

TEST(DtsFramer, TrackSettingsComeFromTheCoreHeader) {
    struct Case {
        const char* name;
        DtsCoreHeader header;
        double rate;
        std::uint32_t channels;
        std::uint32_t bits;
        std::int64_t durationNs;
    };
    const Case cases[] = {
        {"5.1 at 48 kHz, 16 bits", {}, 48000, 6, 16, kFrameNs},
        {"3/2 without LFE, 24 bits", {15, 1005, 9, 13, 0, 6}, 48000, 5, 24, kFrameNs},
        {"stereo at 44.1 kHz, 20 bits", {15, 1005, 2, 8, 0, 2}, 44100, 2, 20, 11'609'977},
        {"1024 samples, 7 channels", {31, 2011, 13, 13, 0, 0}, 48000, 7, 16, 21'333'333},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes frame = dtsCoreFrame(c.header, 1);
        // One packet at pts 0 holding two copies of the frame; the second block's time shows the
        // frame duration also drives the count.
        const auto out = runFramer(kDts, {{0, frame + frame, {}}}, 700);
        ASSERT_TRUE(out.track);
        EXPECT_EQ(out.track->codecId, "A_DTS");
        EXPECT_EQ(out.track->audio->samplingFrequency, c.rate);
        EXPECT_EQ(out.track->audio->channels, c.channels);
        EXPECT_EQ(out.track->audio->bitDepth, c.bits);
        EXPECT_EQ(out.track->defaultDurationNs, c.durationNs);
        ASSERT_EQ(out.blocks.size(), 2u);
        EXPECT_EQ(out.blocks[1].timeNs, c.durationNs);
    }
}

TEST(DtsFramer, SkipsDamageAndKeepsTheTimesOfTheBlocksAfter) {
    const Bytes block = dtsCoreFrame({}, 0x33) + dtsExtension(200, 0x44);
    const Bytes cutCore(block.begin(), block.begin() + 400);
    const Bytes loneExtension = dtsExtension(100, 0x55);
    // Packet 1 ends in the first 400 bytes of a block, packet 3 holds only three bytes, and packet
    // 4 opens with an extension that has no core frame before it.
    const std::vector<Bytes> packets = {
        block, block + cutCore, block, Bytes{0x7F, 0xFE, 0x80}, loneExtension + block, block};
    // The second block is whole but a cut frame follows it: it stays.
    const std::vector<std::size_t> good = {0, 1, 2, 4, 5};
    std::vector<TestPacket> input;
    for (std::size_t n = 0; n < packets.size(); ++n) {
        // Each packet is stamped 3000 ticks after the one before, so a kept block's time shows its
        // packet: the block of packet 4 keeps 15000 ticks although packet 3 gave nothing.
        input.push_back({static_cast<std::uint32_t>(3000 * (n + 1)), packets[n], {}});
    }
    const auto out = runFramer(kDts, input, 128);
    ASSERT_EQ(out.blocks.size(), good.size());
    for (std::size_t n = 0; n < good.size(); ++n) {
        EXPECT_EQ(out.blocks[n].bytes, block);
        EXPECT_EQ(out.blocks[n].timeNs, ticksNs(3000 * (good[n] + 1)));
    }
    // Skips are grouped by reason: the 400 cut bytes and the 3 lone bytes make one warning, the
    // lone extension the other.
    ASSERT_EQ(out.warnings.size(), 2u);
    EXPECT_NE(out.warnings[0].find("skipped 403 bytes in 2 places: bytes that are no whole frame"),
              std::string::npos)
        << out.warnings[0];
    EXPECT_NE(out.warnings[1].find(
                  "skipped 100 bytes in 1 place: extension substream without its core frame"),
              std::string::npos)
        << out.warnings[1];
}

}  // namespace
}  // namespace tarnwick::framing::test
