// LPCM to WAV against a peer: on program streams that ffmpeg writes with its
// pcm_dvd encoder, the WAV files that our parser and writer make hold
// exactly the samples of ffmpeg's own decode of the same program stream, and
// ffprobe reads their format as the stream's.

#include <gtest/gtest.h>

#include <string>

#include "sample/command.h"
#include "sample/evo_builder.h"
#include "sample/lpcm_builder.h"
#include "tests/support/ffprobe_values.h"
#include "tests/support/lpcm_run.h"
#include "tests/support/wav_reader.h"

namespace tarnwick {
namespace {

using sample::Bytes;
using sample::shellQuote;

class PeerLpcmWav : public testing::Test {
  protected:
    void SetUp() override {
        if (!sample::haveProgram("ffmpeg") || !sample::haveProgram("ffprobe")) {
            GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh test installs it)";
        }
    }

    void ffmpeg(const std::string& arguments) {
        const auto result =
            sample::runCommand("ffmpeg -nostdin -v error -y " + arguments + " 2>&1");
        ASSERT_EQ(result.status, 0) << result.output;
    }

    // ffmpeg's decode of a program stream's audio as raw little-endian samples.
    Bytes ffmpegDecode(const std::string& source, const std::string& rawFormat) {
        const std::string raw = dir.file("ffmpeg." + rawFormat);
        ffmpeg("-i " + shellQuote(source) + " -map 0:a:0 -f " + rawFormat + " -c:a pcm_" +
               rawFormat + " " + shellQuote(raw));
        return sample::readFile(raw);
    }

    std::map<std::string, std::string> probe(const std::string& path) {
        return test::ffprobeValues(
            path,
            "-select_streams a:0 -show_entries "
            "stream=codec_name,channels,channel_layout,sample_rate,bits_per_sample,"
            "bits_per_raw_sample");
    }

    test::LpcmRun toWav(const std::string& source, const std::string& wav) {
        const Bytes stream = sample::readFile(source);
        return test::writeLpcmWav(stream, wav, test::blockCuts(stream.size()));
    }

    sample::TempDir dir{"tarnwick_peer_lpcm"};
};

TEST_F(PeerLpcmWav, WavSamplesEqualFfmpegsDecodeOfItsOwnStreams) {
    const struct {
        const char* name;
        const char* layout;  // of the source: ffmpeg's name
        int sampleRate;
        const char* sampleFormat;
        const char* expressions;  // one per channel
        int channels;
        int bits;
    } cases[] = {
        {"16-bit stereo 48 kHz", "stereo", 48000, "s16", "0.5*sin(2*PI*440*t)|0.4*sin(2*PI*660*t)",
         2, 16},
        {"24-bit 5.1 48 kHz", "5.1", 48000, "s32",
         "0.5*sin(2*PI*440*t)+0.01*random(0)|0.4*sin(2*PI*660*t)+0.01*random(1)|"
         "0.3*sin(2*PI*220*t)|0.2*sin(2*PI*55*t)+0.01*random(2)|-0.3*sin(2*PI*880*t)|"
         "0.3*sin(2*PI*990*t)+0.02*random(3)",
         6, 24},
        {"24-bit stereo 96 kHz", "stereo", 96000, "s32",
         "0.5*sin(2*PI*440*t)+0.01*random(0)|-0.4*sin(2*PI*3000*t)+0.01*random(1)", 2, 24},
        {"24-bit mono 48 kHz", "mono", 48000, "s32", "0.6*sin(2*PI*300*t)+0.01*random(0)", 1, 24},
        {"24-bit 7.1 48 kHz", "7.1", 48000, "s32",
         "0.5*sin(2*PI*440*t)|0.1*random(0)|0.3*sin(2*PI*220*t)|0.2*sin(2*PI*55*t)|"
         "0.1*random(1)|-0.3*sin(2*PI*880*t)|0.1*random(2)|0.3*sin(2*PI*990*t)",
         8, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = dir.file("lpcm.vob");
        const std::string wav = dir.file("lpcm.wav");
        ffmpeg("-f lavfi -i \"aevalsrc=exprs='" + std::string(c.expressions) +
               "':s=" + std::to_string(c.sampleRate) + ":d=1.5:c=" + c.layout +
               "\" -c:a pcm_dvd -sample_fmt " + c.sampleFormat + " -f vob " + shellQuote(source));

        const auto run = toWav(source, wav);
        EXPECT_EQ(run.format, (LpcmFormat{c.bits, c.sampleRate, c.channels}));
        EXPECT_EQ(run.droppedBytes, 0u);
        const Bytes expected = ffmpegDecode(source, c.bits == 16 ? "s16le" : "s24le");
        const Bytes samples = test::readWav(sample::readFile(wav)).data;
        EXPECT_EQ(samples.size(),
                  static_cast<std::size_t>(c.sampleRate) * 3 / 2 * c.channels * (c.bits / 8))
            << "a second and a half";
        EXPECT_TRUE(samples == expected) << samples.size() << " bytes vs " << expected.size();

        const auto ours = probe(wav);
        const auto theirs = probe(source);
        EXPECT_EQ(ours.at("codec_name"), c.bits == 16 ? "pcm_s16le" : "pcm_s24le");
        EXPECT_EQ(ours.at("channels"), theirs.at("channels"));
        EXPECT_EQ(ours.at("sample_rate"), theirs.at("sample_rate"));
        EXPECT_EQ(ours.at("bits_per_sample"), std::to_string(c.bits));
        if (c.bits == 16 && c.channels <= 2) {
            // A plain PCM header names no speakers; readers take one or two
            // channels as mono or stereo, and ffprobe prints no layout.
            EXPECT_EQ(test::readWav(sample::readFile(wav)).formatTag, 1);
        } else {
            EXPECT_EQ(ours.at("channel_layout"), c.layout);
        }
    }
}

// ffmpeg writes no 20-bit LPCM; a stream of our own builder, laid out after
// the format's description, must come out of ffmpeg's decoder and out of
// our writer as the same samples.
TEST_F(PeerLpcmWav, TwentyBitStreamsDecodeAsFfmpegDecodesThem) {
    const struct {
        LpcmFormat format;
        int groupSamples;  // 0: two sample periods
        const char* layout;
    } cases[] = {
        {{20, 48000, 2}, 0, "stereo"},
        {{20, 96000, 2}, 0, "stereo"},
        {{20, 48000, 1}, 0, "mono"},
        {{20, 48000, 6}, 4, "5.1"},
    };
    for (const auto& c : cases) {
        const LpcmFormat& format = c.format;
        SCOPED_TRACE(std::to_string(format.channels) + " channels at " +
                     std::to_string(format.sampleRate));
        const auto samples =
            sample::lpcmTestSamples(20, static_cast<std::size_t>(format.channels) * 24000, 21);
        const std::string source = dir.file("lpcm20.vob");
        const std::string wav = dir.file("lpcm20.wav");
        sample::writeFile(source, sample::lpcmProgramStream(
                                      sample::lpcmHeader(format),
                                      sample::lpcmPayload(format, samples, c.groupSamples)));

        toWav(source, wav);
        const Bytes decoded = ffmpegDecode(source, "s32le");
        const auto theirs = test::littleEndianSamples(decoded, 4);
        const auto ours = test::littleEndianSamples(test::readWav(sample::readFile(wav)).data, 3);
        ASSERT_EQ(ours.size(), samples.size());
        ASSERT_EQ(theirs.size(), samples.size());
        for (std::size_t n = 0; n < samples.size(); ++n) {
            ASSERT_EQ(ours[n], samples[n] * 16) << "sample " << n;
            ASSERT_EQ(theirs[n], samples[n] * 4096) << "sample " << n;
        }

        const auto probed = probe(wav);
        // 20 bits in 24-bit containers; ffprobe shows the container's width,
        // the header's valid bits (20) are checked in the writer's own tests.
        EXPECT_EQ(probed.at("codec_name"), "pcm_s24le");
        EXPECT_EQ(probed.at("bits_per_sample"), "24");
        EXPECT_EQ(probed.at("channels"), std::to_string(format.channels));
        EXPECT_EQ(probed.at("sample_rate"), std::to_string(format.sampleRate));
        EXPECT_EQ(probed.at("channel_layout"), c.layout);
    }
}

// ffmpeg reads an RF64 file with its sizes in ds64 as the samples written.
TEST_F(PeerLpcmWav, FfmpegReadsTheRf64Form) {
    const LpcmFormat format{24, 48000, 6};
    const auto samples = sample::lpcmTestSamples(24, 6 * 4800, 5);
    const std::string wav = dir.file("large.wav");
    const Bytes stream = sample::lpcmProgramStream(sample::lpcmHeader(format),
                                                   sample::lpcmPayload(format, samples, 4));
    test::writeLpcmWav(stream, wav, {}, 10000);
    ASSERT_EQ(test::readWav(sample::readFile(wav)).riffTag, "RF64");

    const auto probed = probe(wav);
    EXPECT_EQ(probed.at("channels"), "6");
    EXPECT_EQ(probed.at("channel_layout"), "5.1");
    const auto decoded = test::littleEndianSamples(ffmpegDecode(wav, "s24le"), 3);
    EXPECT_EQ(decoded, samples);
}

}  // namespace
}  // namespace tarnwick
