/*
 * Builds program streams of LPCM packets with the sample helpers and passes them to LpcmWavWriter
 * through test::writeLpcmWav. It then reads the resulting WAV file back with test::readWav and
 * compares its header fields and samples with what went in. The tests check that packet and
 * read-block boundaries do not change the file, and that a format change ends the file and is
 * reported once. Unreadable headers before the first format are skipped, and a truncated stream
 * loses only its broken sample group. Output past a size limit switches to RF64, and closing is
 * repeatable. Every run writes audio.wav in the fixture's temporary directory, replacing the
 * previous file.
 */
#include "mux/lpcm_wav_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "sample/command.h"
#include "sample/lpcm_builder.h"
#include "tests/support/lpcm_run.h"
#include "tests/support/parser_run.h"
#include "tests/support/wav_reader.h"

namespace tarnwick {
namespace {

using sample::Bytes;
using sample::operator+;
using Samples = std::vector<std::int32_t>;

// What the WAV file should hold for disc samples of `bits` bits: 16 bits as
// they are, 20 bits moved to the top of a 24-bit container.
Samples inWav(const Samples& samples, int bits) {
    // Multiplying by 16 shifts a 20-bit value up four bits into a 24-bit container. For example,
    // the 20-bit maximum 0x7FFFF becomes 0x7FFFF0.
    Samples out = samples;
    if (bits == 20) {
        for (auto& s : out) {
            s *= 16;
        }
    }
    return out;
}

class LpcmWav : public testing::Test {
  protected:
    std::string wavPath() const { return dir.file("audio.wav"); }
    test::WavContents wav() const { return test::readWav(sample::readFile(wavPath())); }
    // 16-bit samples are read as two little-endian bytes; 20- and 24-bit samples are read as
    // three.
    Samples wavSamples(int bits) const {
        return test::littleEndianSamples(wav().data, bits == 16 ? 2 : 3);
    }

    sample::TempDir dir{"tarnwick_lpcm_wav"};
};

// Samples in the description's layout come back unchanged, with packets
// that cut sample groups and read blocks that cut packets.
TEST_F(LpcmWav, SamplesComeBackAsTheyWentIn) {
    // The masks are the WAVE_FORMAT_EXTENSIBLE speaker bits. 0x3 is front left and right, mono is
    // front centre alone (0x4), and six channels set the low six bits (0x3F).
    const struct {
        LpcmFormat format;
        std::uint32_t mask;
    } cases[] = {
        {{16, 48000, 2}, 0x3}, {{16, 48000, 1}, 0x4}, {{16, 96000, 6}, 0x3F},
        {{20, 48000, 2}, 0x3}, {{20, 96000, 2}, 0x3}, {{20, 48000, 1}, 0x4},
        {{24, 48000, 2}, 0x3}, {{24, 96000, 2}, 0x3}, {{24, 48000, 1}, 0x4},
    };
    for (const auto& c : cases) {
        const LpcmFormat& format = c.format;
        SCOPED_TRACE(std::to_string(format.bitsPerSample) + " bits, " +
                     std::to_string(format.channels) + " ch, " + std::to_string(format.sampleRate));
        const std::size_t frames = 4000;
        const Samples samples =
            sample::lpcmTestSamples(format.bitsPerSample, frames * format.channels);
        const Bytes stream = sample::lpcmProgramStream(sample::lpcmHeader(format),
                                                       sample::lpcmPayload(format, samples), 1999);
        // 1999-byte packets and 5000-byte read blocks place boundaries at points unrelated to
        // sample groups.
        const auto run =
            test::writeLpcmWav(stream, wavPath(), test::blockCuts(stream.size(), 5000));

        EXPECT_EQ(run.format, format);
        EXPECT_EQ(run.frames, frames);
        EXPECT_EQ(run.droppedBytes, 0u);
        const auto file = wav();
        EXPECT_EQ(file.riffTag, "RIFF");
        EXPECT_EQ(file.channels, format.channels);
        EXPECT_EQ(file.sampleRate, static_cast<std::uint32_t>(format.sampleRate));
        EXPECT_EQ(file.containerBits, format.bitsPerSample == 16 ? 16 : 24);
        // 0xFFFE is the extensible format tag, which must give the true bit count and the mask.
        // Any other tag is accepted only for 16-bit audio with at most two channels.
        if (file.formatTag == 0xFFFE) {
            EXPECT_EQ(file.validBits, format.bitsPerSample);
            EXPECT_EQ(file.channelMask, c.mask);
        } else {
            EXPECT_TRUE(format.bitsPerSample == 16 && format.channels <= 2)
                << "plain PCM only for 16 bits";
        }
        // One frame spans every channel: for example, 20-bit stereo is 2 × 3 = 6 bytes.
        EXPECT_EQ(file.blockAlign, format.channels * (format.bitsPerSample == 16 ? 2 : 3));
        EXPECT_EQ(wavSamples(format.bitsPerSample), inWav(samples, format.bitsPerSample));
    }
}

// With more than two channels, 20- and 24-bit groups are four samples long
// (the layout ffmpeg writes; the peer test holds the two to each other).
TEST_F(LpcmWav, MultichannelGroupsAreFourSamplesLong) {
    for (const LpcmFormat format : {LpcmFormat{24, 48000, 6}, LpcmFormat{20, 48000, 6},
                                    LpcmFormat{24, 48000, 3}, LpcmFormat{20, 96000, 8}}) {
        SCOPED_TRACE(std::to_string(format.bitsPerSample) + " bits, " +
                     std::to_string(format.channels) + " ch");
        const Samples samples =
            sample::lpcmTestSamples(format.bitsPerSample, 1200 * format.channels, 7);
        const Bytes stream = sample::lpcmProgramStream(
            sample::lpcmHeader(format), sample::lpcmPayload(format, samples, 4), 1999);
        const auto run = test::writeLpcmWav(stream, wavPath(), {});
        EXPECT_EQ(run.frames, 1200u);
        EXPECT_EQ(wavSamples(format.bitsPerSample), inWav(samples, format.bitsPerSample));
    }
}

// Wherever a read block cuts a packet's payload, the file is the same.
TEST_F(LpcmWav, EveryCutOfAPayloadGivesTheSameFile) {
    const LpcmFormat format{20, 48000, 2};
    const Samples samples = sample::lpcmTestSamples(format.bitsPerSample, 2 * 1000, 3);
    const Bytes stream = sample::lpcmProgramStream(sample::lpcmHeader(format),
                                                   sample::lpcmPayload(format, samples), 1003);
    // The reference file is written with no read-block cuts.
    test::writeLpcmWav(stream, wavPath(), {});
    const Bytes whole = sample::readFile(wavPath());
    // The second packet's payload: after its pack header, PES header and substream header.
    const std::size_t payload = sample::kPackSize + 14 + 14 + 7;
    for (std::size_t cut = payload - 2; cut < payload + 24; ++cut) {
        // Three cut points give a 1-byte and a 6-byte block. The loop moves them from two bytes
        // before the payload to 23 bytes into it.
        test::writeLpcmWav(stream, wavPath(), {cut, cut + 1, cut + 7});
        EXPECT_EQ(sample::readFile(wavPath()), whole) << "cut at " << cut;
    }
}

TEST_F(LpcmWav, AFormatChangeEndsTheFileAndIsReportedOnce) {
    const LpcmFormat first{24, 48000, 2};
    const LpcmFormat second{16, 48000, 2};
    const Samples before = sample::lpcmTestSamples(24, 2 * 1000, 5);
    Bytes firstPayload = sample::lpcmPayload(first, before);
    // A 24-bit stereo group is 12 bytes holding four samples, so dropping 5 bytes leaves 7 bytes
    // of it.
    firstPayload.resize(firstPayload.size() - 5);  // the last group broken off
    const Bytes stream = sample::lpcmProgramStream(sample::lpcmHeader(first), firstPayload) +
                         sample::lpcmProgramStream(
                             sample::lpcmHeader(second),
                             sample::lpcmPayload(second, sample::lpcmTestSamples(16, 2 * 3000)));

    const auto run = test::writeLpcmWav(stream, wavPath(), test::blockCuts(stream.size(), 4096));

    const auto changed =
        std::find(run.results.begin(), run.results.end(), LpcmChunkResult::FormatChanged);
    ASSERT_NE(changed, run.results.end());
    // Every chunk before the change is written, and every chunk after it is refused as Ended, so
    // the change is reported only once.
    EXPECT_TRUE(std::all_of(run.results.begin(), changed,
                            [](LpcmChunkResult r) { return r == LpcmChunkResult::Written; }));
    EXPECT_TRUE(std::all_of(changed + 1, run.results.end(),
                            [](LpcmChunkResult r) { return r == LpcmChunkResult::Ended; }));
    EXPECT_GT(run.results.end() - changed, 2) << "the second format fills several packets";
    ASSERT_TRUE(run.change);
    EXPECT_EQ(run.change->from, (LpcmFormat{24, 48000, 2}));
    EXPECT_EQ(run.change->to, (LpcmFormat{16, 48000, 2}));

    const auto file = wav();
    // The file keeps the first format; none of the 16-bit audio is added.
    EXPECT_EQ(file.containerBits, 24);
    // The 7 bytes left of the broken 12-byte group are dropped whole.
    EXPECT_EQ(run.droppedBytes, 12u - 5u) << "the broken group is left out whole";
    // The four samples of that broken group are missing from the end.
    const Samples kept(before.begin(), before.end() - 4);
    EXPECT_EQ(wavSamples(24), kept);
}

TEST_F(LpcmWav, AnUnreadableHeaderBeforeTheFirstFormatIsSkipped) {
    const LpcmFormat format{16, 48000, 2};
    Bytes reserved = sample::lpcmHeader(format);
    // Byte 4 of the header is the format byte, and its top two bits set to 3 make it unreadable.
    reserved[4] = 0xC1;  // quantization 3: reserved
    const Samples samples = sample::lpcmTestSamples(16, 2 * 2000, 9);
    const Bytes stream =
        sample::lpcmProgramStream(reserved, sample::filled(3000, 0x55)) +
        sample::lpcmProgramStream(sample::lpcmHeader(format), sample::lpcmPayload(format, samples));
    const auto run = test::writeLpcmWav(stream, wavPath(), {});
    ASSERT_GE(run.results.size(), 3u);
    // The 3000 bytes after the unreadable header arrive as two chunks, each reported as NoFormat
    // until a readable header appears.
    EXPECT_EQ(run.results[0], LpcmChunkResult::NoFormat);
    EXPECT_EQ(run.results[1], LpcmChunkResult::NoFormat);
    EXPECT_EQ(run.results[2], LpcmChunkResult::Written);
    EXPECT_EQ(wavSamples(16), samples);

    test::writeLpcmWav(sample::lpcmProgramStream(reserved, sample::filled(3000, 0x55)), wavPath(),
                       {});
    // A stream with no readable format still creates the file, but leaves it empty.
    EXPECT_EQ(std::filesystem::file_size(wavPath()), 0u) << "no format, no WAV header";
}

// A stream cut off inside a packet (a damaged or truncated file) loses only
// the sample group it broke off in; the file stays whole.
TEST_F(LpcmWav, AStreamThatBreaksOffKeepsItsWholeGroups) {
    for (const LpcmFormat format :
         {LpcmFormat{24, 96000, 2}, LpcmFormat{20, 48000, 6}, LpcmFormat{16, 48000, 6}}) {
        SCOPED_TRACE(std::to_string(format.bitsPerSample) + " bits, " +
                     std::to_string(format.channels) + " ch");
        const Samples samples =
            sample::lpcmTestSamples(format.bitsPerSample, format.channels * 800, 11);
        Bytes stream = sample::lpcmProgramStream(
            sample::lpcmHeader(format),
            sample::lpcmPayload(format, samples, format.channels > 2 ? 4 : 0), 1999);
        // Cut the last packet's payload in half, as a file that ends early does.
        const std::size_t payloadBytes =
            sample::lpcmPayload(format, samples, format.channels > 2 ? 4 : 0).size();
        // The last packet holds the remainder of the payload after whole 1999-byte packets, or a
        // full 1999 bytes when the payload divides exactly.
        const std::size_t lastBytes = payloadBytes % 1999 == 0 ? 1999 : payloadBytes % 1999;
        // Counts back kPackSize bytes from the end to the start of the last pack, then skips its
        // 35 header bytes.
        const std::size_t lastPayload = stream.size() - sample::kPackSize + 14 + 14 + 7;
        stream.resize(lastPayload + lastBytes / 2);
        const auto run = test::writeLpcmWav(stream, wavPath(), {});
        const auto file = wav();
        // Only whole frames reach the data chunk.
        EXPECT_EQ(file.data.size() % file.blockAlign, 0u);
        const Samples got = wavSamples(format.bitsPerSample);
        ASSERT_LT(got.size(), samples.size());
        EXPECT_EQ(got, inWav(Samples(samples.begin(), samples.begin() + got.size()),
                             format.bitsPerSample));
        EXPECT_GT(run.droppedBytes, 0u);
        // Less than one group is lost: more than zero bytes are dropped, but fewer than the
        // layout's block size.
        EXPECT_LT(run.droppedBytes, static_cast<std::uint64_t>(lpcmLayout(*run.format).blockBytes));
    }
}

TEST_F(LpcmWav, PastTheRiffLimitTheFileIsRf64) {
    const LpcmFormat format{24, 48000, 2};
    const Samples samples = sample::lpcmTestSamples(24, 2 * 1000, 13);
    const Bytes stream =
        sample::lpcmProgramStream(sample::lpcmHeader(format), sample::lpcmPayload(format, samples));
    // The last argument is the size limit. The data is 1000 frames × 2 channels × 3 bytes = 6000
    // bytes, which is over the 5000-byte limit, so the writer must use RF64.
    test::writeLpcmWav(stream, wavPath(), {}, 5000);
    const auto file = wav();
    EXPECT_EQ(file.riffTag, "RF64");
    // In RF64, the 32-bit RIFF size is set to all ones, and the real sizes go in the ds64 chunk
    // that comes first.
    EXPECT_EQ(file.riffSize, 0xFFFFFFFFu);
    EXPECT_EQ(file.firstChunk, "ds64");
    EXPECT_EQ(file.dataSize, 6000u);
    EXPECT_EQ(wavSamples(24), samples);
}

TEST_F(LpcmWav, ClosingTwiceAndWritingAfterCloseAreHarmless) {
    const LpcmFormat format{16, 48000, 2};
    const Bytes stream = sample::lpcmProgramStream(
        sample::lpcmHeader(format), sample::lpcmPayload(format, sample::lpcmTestSamples(16, 400)));
    // The parser's demux pass supplies the chunk that the writer is then given directly, without
    // the writeLpcmWav helper.
    const auto parsed = test::runParser(stream, {}, PassMode::Demux);
    LpcmWavWriter writer(wavPath());
    ASSERT_FALSE(parsed.chunks.empty());
    EXPECT_EQ(writer.write(stream, parsed.chunks[0]), LpcmChunkResult::Written);
    writer.close();
    writer.close();
    EXPECT_EQ(writer.write(stream, parsed.chunks[0]), LpcmChunkResult::Ended);
    // Only the first write counts: 400 samples of two bytes each, so the data is 800 bytes.
    EXPECT_EQ(wav().data.size(), 800u);
}

}  // namespace
}  // namespace tarnwick
