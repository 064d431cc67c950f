/*
 * Checks that wavHeader builds the bytes that come before a WAV file's samples. Up to two channels
 * of 16 bits get a plain PCM fmt chunk, anything else an extensible one, and RF64 with a ds64
 * chunk is used once the sizes no longer fit in 32 bits. In the RIFF form a 28-byte JUNK chunk
 * holds the place of ds64, so both forms have the length wavHeaderSize reports. Each test either
 * spells out the expected bytes with Expected or reads a header back with readWav, which needs the
 * data bytes appended after it.
 */
#include "mux/wav_header.h"

#include <gtest/gtest.h>

#include <string>

#include "sample/evo_builder.h"
#include "tests/support/wav_reader.h"

namespace tarnwick {
namespace {

using sample::Bytes;
using sample::operator+;

// Expected headers are spelled out field by field after the WAVE and RF64
// descriptions, one field per line.
class Expected {
  public:
    // Appends the characters as they are, with no terminator, so a four-character tag gives four
    // bytes.
    Expected& tag(const std::string& fourcc) {
        bytes.insert(bytes.end(), fourcc.begin(), fourcc.end());
        return *this;
    }
    Expected& u16(std::uint64_t v) { return little(v, 2); }
    Expected& u32(std::uint64_t v) { return little(v, 4); }
    Expected& u64(std::uint64_t v) { return little(v, 8); }
    Expected& zeros(std::size_t n) {
        bytes.insert(bytes.end(), n, 0);
        return *this;
    }
    // The 16 fixed bytes that follow the channel mask in every extensible header here.
    Expected& pcmSubtype() {
        bytes.insert(bytes.end(), {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00,
                                   0xAA, 0x00, 0x38, 0x9B, 0x71});
        return *this;
    }
    Bytes bytes;

  private:
    // Writes the n lowest bytes of v, lowest first; higher bytes are dropped, so u32 of a value
    // past 32 bits would be cut silently.
    Expected& little(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
        return *this;
    }
};

constexpr std::uint64_t kGiB = 1ull << 30;

TEST(WavHeader, SixteenBitStereoIsPlainPcmWithRoomForDs64) {
    // Two channels of 16 bits make 4 bytes a frame and 192,000 bytes a second; the header is 12 +
    // 36 + 24 + 8 = 80 bytes.
    const WavFormat format{2, 48000, 16, 16, 0x3};
    Expected e;
    e.tag("RIFF").u32(4 + 36 + 24 + 8 + 1000).tag("WAVE");  // RIFF size: all after this field
    e.tag("JUNK").u32(28).zeros(28);                        // room for ds64
    e.tag("fmt ").u32(16);
    e.u16(1);          // WAVE_FORMAT_PCM
    e.u16(2);          // channels
    e.u32(48000);      // samples per second
    e.u32(48000 * 4);  // bytes per second
    e.u16(4);          // block align
    e.u16(16);         // bits per sample
    e.tag("data").u32(1000);
    EXPECT_EQ(wavHeader(format, 1000), e.bytes);
    EXPECT_EQ(wavHeaderSize(format), e.bytes.size());
}

TEST(WavHeader, MoreThanTwoChannelsOrMoreThanSixteenBitsAreExtensible) {
    // byteRate is the sample rate times channels times container bytes, giving frames of 6 × 3 =
    // 18, 2 × 3 = 6 and 8 × 2 = 16 bytes.
    const struct {
        WavFormat format;
        std::uint32_t byteRate;
        std::uint16_t blockAlign;
    } cases[] = {
        {{6, 48000, 24, 24, 0x3F}, 48000 * 18, 18},   // 5.1: FL FR FC LFE BL BR
        {{2, 96000, 24, 20, 0x3}, 96000 * 6, 6},      // 20 bits in 24
        {{8, 48000, 16, 16, 0x63F}, 48000 * 16, 16},  // 7.1: 5.1 and SL SR
    };
    for (const auto& c : cases) {
        const WavFormat& f = c.format;
        Expected e;
        // The extensible fmt chunk is 8 + 40 bytes, 24 more than the plain PCM one.
        e.tag("RIFF").u32(4 + 36 + 48 + 8 + 36).tag("WAVE");
        e.tag("JUNK").u32(28).zeros(28);
        e.tag("fmt ").u32(40);
        e.u16(0xFFFE);  // WAVE_FORMAT_EXTENSIBLE
        e.u16(f.channels);
        e.u32(f.sampleRate);
        e.u32(c.byteRate);
        e.u16(c.blockAlign);
        e.u16(f.containerBits);
        e.u16(22);  // extension size
        e.u16(f.validBits);
        e.u32(f.channelMask);
        e.pcmSubtype();
        e.tag("data").u32(36);
        EXPECT_EQ(wavHeader(f, 36), e.bytes) << f.channels << " channels, " << f.validBits;
    }
}

TEST(WavHeader, PastFourGibibytesTheHeaderIsRf64WithTheSizesInDs64) {
    const WavFormat format{6, 48000, 24, 24, 0x3F};
    const std::uint64_t data = 5 * kGiB + 6;  // a whole number of 18-byte frames
    // In RF64 the 32-bit RIFF and data sizes are all ones. The real 64-bit values live in ds64,
    // with the sample count taken as the data size divided by 18-byte frames.
    const std::uint64_t riffSize = 4 + 36 + 48 + 8 + data;
    Expected e;
    e.tag("RF64").u32(0xFFFFFFFF).tag("WAVE");
    e.tag("ds64").u32(28);
    e.u64(riffSize);   // RIFF size
    e.u64(data);       // data size
    e.u64(data / 18);  // sample count
    e.u32(0);          // table length
    e.tag("fmt ").u32(40).u16(0xFFFE).u16(6).u32(48000).u32(48000 * 18).u16(18).u16(24);
    e.u16(22).u16(24).u32(0x3F).pcmSubtype();
    e.tag("data").u32(0xFFFFFFFF);
    EXPECT_EQ(wavHeader(format, data), e.bytes);
}

TEST(WavHeader, Rf64BeginsWhereTheRiffSizeNoLongerFits) {
    const WavFormat format{2, 48000, 16, 16, 0x3};
    // This is everything after the first 8 bytes except the data, 72 bytes here. A data size of
    // 0xFFFFFFFE - 72 therefore makes the RIFF size exactly 0xFFFFFFFE.
    const std::uint64_t overhead = wavHeaderSize(format) - 8;
    const std::uint64_t largestData = 0xFFFFFFFE - overhead;  // even: no pad byte
    ASSERT_EQ(largestData % 2, 0u);

    const auto fits = wavHeader(format, largestData);
    EXPECT_EQ(std::string(fits.begin(), fits.begin() + 4), "RIFF");
    EXPECT_EQ(Bytes(fits.begin() + 4, fits.begin() + 8), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));

    // Four more bytes of data no longer fit in 32 bits and switch the form to RF64.
    const auto past = wavHeader(format, largestData + 4);
    EXPECT_EQ(std::string(past.begin(), past.begin() + 4), "RF64");
    EXPECT_EQ(past.size(), wavHeaderSize(format)) << "both forms fit the same room";
}

TEST(WavHeader, AnOddDataSizeCountsItsPadByteInTheRiffSize) {
    const WavFormat format{1, 48000, 24, 24, 0x4};
    // A single 24-bit sample is 3 data bytes plus a pad byte to even length, both supplied after
    // the header so readWav can read them. The RIFF size counts the header after its first 8
    // bytes, the data and the pad.
    const auto header = test::readWav(wavHeader(format, 3) + Bytes(4, 0));
    EXPECT_EQ(header.dataSize, 3u);
    EXPECT_EQ(header.riffSize, wavHeaderSize(format) - 8 + 3 + 1);
}

TEST(WavHeader, TheInjectedLimitDecidesRf64) {
    const WavFormat format{2, 48000, 16, 16, 0x3};
    // The third argument sets the limit that decides the form: 400 bytes of data stay RIFF under a
    // limit of 1000, while 1000 bytes switch to RF64 with ds64 as the first chunk.
    const auto small = test::readWav(wavHeader(format, 400, 1000) + Bytes(400, 0));
    EXPECT_EQ(small.riffTag, "RIFF");
    const auto large = test::readWav(wavHeader(format, 1000, 1000) + Bytes(1000, 0));
    EXPECT_EQ(large.riffTag, "RF64");
    EXPECT_EQ(large.firstChunk, "ds64");
    EXPECT_EQ(large.dataSize, 1000u);
}

TEST(WavHeader, DefaultChannelMasksFollowTheUsualLayouts) {
    // The masks are indexed by channel count, 1 to 8; the 6- and 8-channel values are the 5.1 and
    // 7.1 masks used above.
    const std::uint32_t expected[] = {0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x70F, 0x63F};
    for (int channels = 1; channels <= 8; ++channels) {
        EXPECT_EQ(defaultChannelMask(channels), expected[channels - 1]) << channels;
    }
}

}  // namespace
}  // namespace tarnwick
