/*
 * Checks the LPCM framer against the block conversion a WAV file is written with: payloads in the
 * disc's sample layout are cut into stamped packets and run through runFramer, and the joined
 * block bytes must equal the whole payload converted at once. The tests also pin frame times and
 * lengths, where the sample count restarts at a stamp, and which packets are skipped with which
 * warnings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matroska/pcm_track.h"
#include "mux/lpcm_samples.h"
#include "sample/lpcm_builder.h"
#include "tests/framing/framer_run.h"

namespace tarnwick::framing::test {
namespace {

using sample::operator+=;

constexpr StreamCoding kLpcm{StreamKind::Audio, VideoCoding::Mpeg2, AudioCoding::Lpcm};
constexpr std::int64_t kFrameNs = matroska::kPcmFrameNs;

// The samples as the disc lays them out: groups of four samples with more
// than two channels, as ffmpeg writes them and the converter reads them.
Bytes payloadOf(const LpcmFormat& format, std::size_t periods, std::uint32_t seed = 1) {
    // periods × channels test samples from the seed; with more than two channels they are grouped
    // by four.
    return sample::lpcmPayload(
        format,
        sample::lpcmTestSamples(format.bitsPerSample,
                                periods * static_cast<std::size_t>(format.channels), seed),
        format.channels > 2 ? 4 : 0);
}

// The whole payload converted at once, as a WAV file holds it.
Bytes converted(const LpcmFormat& format, const Bytes& payload) {
    const LpcmLayout layout = lpcmLayout(format);
    // Whole blocks only: a trailing partial block is not converted.
    const std::size_t blocks = payload.size() / static_cast<std::size_t>(layout.blockBytes);
    Bytes out(blocks * static_cast<std::size_t>(layout.outputBlockBytes(format.channels)));
    convertLpcmBlocks(format, layout, payload.data(), blocks, out.data());
    return out;
}

// The payload in packets of `packetBytes`, each stamped (or the first only)
// with the time of its first sample, to the nearest tick.
std::vector<TestPacket> packets(const LpcmFormat& format, const Bytes& payload,
                                std::size_t packetBytes, Stamps stamps, std::uint32_t firstPts) {
    // Bytes per sampling period: 4 for 16-bit stereo, 5 for 20-bit stereo, 18 for 24-bit
    // 6-channel.
    const double bytesPerPeriod = format.channels * format.bitsPerSample / 8.0;
    std::vector<TestPacket> out;
    for (std::size_t at = 0; at < payload.size(); at += packetBytes) {
        TestPacket packet;
        packet.substreamHeader = sample::lpcmHeader(format);
        packet.payload.assign(payload.begin() + static_cast<std::ptrdiff_t>(at),
                              payload.begin() + static_cast<std::ptrdiff_t>(
                                                    std::min(payload.size(), at + packetBytes)));
        if (stamps == Stamps::EveryPacket || out.empty()) {
            // Periods before the packet's first byte, turned into rounded ticks: 16-bit stereo at
            // 2004 bytes is 501 periods, 501 × 90000 / 48000 = 939.4, so 939 ticks past firstPts.
            const double periods = static_cast<double>(at) / bytesPerPeriod;
            packet.pts =
                firstPts + static_cast<std::uint32_t>(periods * 90000.0 / format.sampleRate + 0.5);
        }
        out.push_back(std::move(packet));
    }
    return out;
}

Bytes joined(const FramerOutput& out) {
    Bytes all;
    for (const FramedBlock& block : out.blocks) {
        all += block.bytes;
    }
    return all;
}

TEST(LpcmFramer, ConvertsAsTheWavWriterAndCutsFramesOf40Ms) {
    const LpcmFormat formats[] = {{16, 48000, 2}, {24, 48000, 6}, {20, 96000, 2}, {24, 96000, 1}};
    for (const LpcmFormat& format : formats) {
        // 130 ms: three whole frames and a shorter one.
        const Bytes payload =
            payloadOf(format, static_cast<std::size_t>(format.sampleRate) * 13 / 100);
        const Bytes expected = converted(format, payload);
        // 1999 is no multiple of any period size here, so samples break across packets; the
        // rounded stamps land within a tick of the count and do not move the times.
        for (const std::size_t packetBytes : {std::size_t{1999}, std::size_t{2004}}) {
            for (const Stamps stamps : {Stamps::EveryPacket, Stamps::FirstPacketOnly}) {
                for (const std::size_t piece : {std::size_t{7}, std::size_t{4096}}) {
                    SCOPED_TRACE(describe(format) + ", packets of " + std::to_string(packetBytes) +
                                 ", pieces of " + std::to_string(piece));
                    const auto out = runFramer(
                        kLpcm, packets(format, payload, packetBytes, stamps, 45000), piece);
                    EXPECT_EQ(joined(out), expected);
                    // Three 40 ms blocks and one of 10 ms, all key frames.
                    ASSERT_EQ(out.blocks.size(), 4u);
                    for (std::size_t n = 0; n < 3; ++n) {
                        EXPECT_EQ(out.blocks[n].bytes.size(), matroska::pcmFrameBytes(format));
                        EXPECT_EQ(out.blocks[n].timeNs,
                                  ticksNs(45000) + static_cast<std::int64_t>(n) * kFrameNs);
                        EXPECT_EQ(out.blocks[n].durationNs, kFrameNs);
                        EXPECT_TRUE(out.blocks[n].keyFrame);
                    }
                    EXPECT_EQ(out.blocks[3].timeNs, ticksNs(45000) + 3 * kFrameNs);
                    EXPECT_EQ(out.blocks[3].durationNs, 10'000'000);
                    ASSERT_TRUE(out.track);
                    EXPECT_EQ(out.track->codecId, "A_PCM/INT/LIT");
                    EXPECT_EQ(out.track->audio->channels,
                              static_cast<std::uint32_t>(format.channels));
                    EXPECT_EQ(out.track->audio->samplingFrequency, format.sampleRate);
                    // 20-bit samples come out as 24 bits.
                    EXPECT_EQ(out.track->audio->bitDepth, format.bitsPerSample == 16 ? 16u : 24u);
                    EXPECT_TRUE(out.warnings.empty());
                }
            }
        }
    }
}

// Stamps off the count by less than a frame are the mux's rounding; by more,
// samples are missing: the frame before ends there and the count starts
// anew at the stamp.
TEST(LpcmFramer, AStampOffByMoreThanAFrameStartsTheCountAnew) {
    const LpcmFormat format{16, 48000, 2};
    const Bytes first = payloadOf(format, 4800, 1);   // 100 ms
    const Bytes second = payloadOf(format, 2400, 2);  // 50 ms
    const auto header = sample::lpcmHeader(format);
    struct Case {
        const char* name;
        std::uint32_t secondPts;
        std::vector<std::int64_t> times;  // ms from the first
    };
    // The first packet ends at 9000 ticks on the count. Off by less than 40 ms either way, the
    // count goes on and 150 ms make blocks at 0, 40, 80, 120. A 600 ms or a 50 ms stamp starts
    // anew, so block 2 ends early and the second payload's 50 ms become blocks of 40 and 10 ms.
    const Case cases[] = {
        {"10 ms early: rounding", 9000 - 900, {0, 40, 80, 120}},
        {"30 ms late: rounding", 9000 + 2700, {0, 40, 80, 120}},
        {"a 500 ms gap", 9000 + 45000, {0, 40, 80, 600, 640}},
        {"50 ms back", 9000 - 4500, {0, 40, 80, 50, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out =
            runFramer(kLpcm, {{0, first, header}, {c.secondPts, second, header}}, 1000);
        ASSERT_EQ(out.blocks.size(), c.times.size());
        for (std::size_t n = 0; n < c.times.size(); ++n) {
            EXPECT_EQ(out.blocks[n].timeNs, c.times[n] * 1'000'000) << n;
        }
        Bytes all = converted(format, first);
        all += converted(format, second);
        // No sample is dropped or repeated, even when the second stamp goes back.
        EXPECT_EQ(joined(out), all);
        if (c.times.size() == 5) {
            EXPECT_EQ(out.blocks[2].durationNs, 20'000'000);  // cut short by the new count
        }
    }
}

TEST(LpcmFramer, PacketsOfAnotherFormatOrBeforeTheFirstStampAreSkipped) {
    const LpcmFormat format{24, 48000, 2};
    const LpcmFormat other{16, 48000, 2};
    const Bytes a = payloadOf(format, 960, 1);  // 20 ms each
    const Bytes b = payloadOf(format, 960, 2);
    const Bytes c = payloadOf(format, 960, 3);
    const Bytes otherPayload = payloadOf(other, 960, 4);
    Bytes unreadable = sample::lpcmHeader(format);
    unreadable[4] |= 0xC0;  // reserved quantization
    // a and b are 20 ms apart by their stamps, 900 and 2700 ticks, so b follows a on the count; c
    // is unstamped and follows b at 50 ms. The unstamped first packet and both packets of another
    // or unreadable format are skipped.
    const std::vector<TestPacket> input = {
        {{}, a, sample::lpcmHeader(format)},    // before the first stamp
        {900, a, sample::lpcmHeader(format)},   // 10 ms
        {2700, b, sample::lpcmHeader(format)},  // 30 ms
        {4500, otherPayload, sample::lpcmHeader(other)},
        {{}, otherPayload, unreadable},
        {{}, c, sample::lpcmHeader(format)},  // follows on by the count: 50 ms
    };
    const auto out = runFramer(kLpcm, input, 500);
    // The unstamped first copy of a is not in the output.
    Bytes expected = converted(format, a);
    expected += converted(format, b);
    expected += converted(format, c);
    EXPECT_EQ(joined(out), expected);
    ASSERT_EQ(out.blocks.size(), 2u);
    EXPECT_EQ(out.blocks[0].timeNs, ticksNs(900));
    EXPECT_EQ(out.blocks[1].timeNs, ticksNs(900) + kFrameNs);
    // a, b and c make 60 ms: one 40 ms block at 10 ms, then one of 20 ms.
    EXPECT_EQ(out.blocks[1].durationNs, 20'000'000);
    // One warning per reason, in the order met.
    ASSERT_EQ(out.warnings.size(), 3u);
    EXPECT_NE(out.warnings[0].find("in 1 place: packet before the stream's first time stamp"),
              std::string::npos)
        << out.warnings[0];
    EXPECT_NE(
        out.warnings[1].find("in 1 place: packet of another sample format (16 bits, 48000 Hz, 2"),
        std::string::npos)
        << out.warnings[1];
    EXPECT_NE(out.warnings[2].find("in 1 place: packet of another sample format (unreadable)"),
              std::string::npos)
        << out.warnings[2];
}

}  // namespace
}  // namespace tarnwick::framing::test
