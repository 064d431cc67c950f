#include "framing/mpeg_audio_framer.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnwick::framing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Sizes as the format gives them: 144 (layer I: 12, in 4-byte slots) bytes
// per bit/s over the rate, plus the padding byte.
TEST(MpegAudioFrame, HeadersTellSizeRateChannelsAndSamples) {
    struct Case {
        const char* name;
        Bytes header;
        int layer, sampleRate, channels, samples;
        std::size_t size;
    };
    const Case cases[] = {
        {"MPEG-1 layer II, 192 kbit/s, 48 kHz, stereo",
         {0xFF, 0xFD, 0xA4, 0x00},
         2,
         48000,
         2,
         1152,
         576},
        {"MPEG-1 layer III, 128 kbit/s, 44.1 kHz, mono",
         {0xFF, 0xFB, 0x90, 0xC0},
         3,
         44100,
         1,
         1152,
         417},
        {"the same, padded", {0xFF, 0xFB, 0x92, 0xC0}, 3, 44100, 1, 1152, 418},
        {"MPEG-2 layer III, 64 kbit/s, 24 kHz", {0xFF, 0xF3, 0x84, 0x00}, 3, 24000, 2, 576, 192},
        {"MPEG-1 layer I, 384 kbit/s, 48 kHz", {0xFF, 0xFF, 0xC4, 0x00}, 1, 48000, 2, 384, 384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frame = readMpegAudioFrame(c.header);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->layer, c.layer);
        EXPECT_EQ(frame->sampleRate, c.sampleRate);
        EXPECT_EQ(frame->channels, c.channels);
        EXPECT_EQ(frame->samples, c.samples);
        EXPECT_EQ(frame->size, c.size);
    }
    for (const Bytes& none : {Bytes{0xFF, 0xFD, 0xF4, 0x00},     // bit rate index 15
                              Bytes{0xFF, 0xFD, 0x04, 0x00},     // free format
                              Bytes{0xFF, 0xFD, 0xAC, 0x00},     // reserved rate
                              Bytes{0xFF, 0xF9, 0xA4, 0x00},     // reserved layer
                              Bytes{0xFF, 0xED, 0xA4, 0x00},     // reserved version
                              Bytes{0xFE, 0xFD, 0xA4, 0x00}}) {  // no sync
        EXPECT_FALSE(readMpegAudioFrame(none));
    }
}

// MPEG-1 layer II frames of 576 bytes whose data holds chance sync
// patterns: they are taken by their sizes, timed 24 ms apart from the
// packet's stamp; garbage between two of them is skipped with one warning.
TEST(MpegAudioFramer, FramesByTheirSizesAcrossPacketsAndAfterGarbage) {
    const auto frame = [](std::uint8_t fill) {
        Bytes bytes(576, fill);
        bytes[0] = 0xFF;
        bytes[1] = 0xFD;
        bytes[2] = 0xA4;
        bytes[3] = 0x00;
        // A header of the same kind inside, with another one where its size
        // ends: no cut, only data.
        for (const std::size_t at : {100u, 100u + 576u - 200u}) {
            if (at + 4 <= bytes.size()) {
                bytes[at] = 0xFF;
                bytes[at + 1] = 0xFD;
                bytes[at + 2] = 0xA4;
            }
        }
        return bytes;
    };
    std::vector<Frame> frames;
    std::vector<Bytes> payloads;
    std::vector<std::string> warnings;
    MpegAudioFramer framer(
        [&](const Frame& f) {
            frames.push_back(f);
            payloads.emplace_back(f.bytes.begin(), f.bytes.end());
        },
        [&](const std::string& text) { warnings.push_back(text); });
    Bytes stream;
    for (std::uint8_t n = 0; n < 4; ++n) {
        const Bytes one = frame(static_cast<std::uint8_t>(0x10 + n));
        stream.insert(stream.end(), one.begin(), one.end());
        if (n == 1) {
            stream.insert(stream.end(), 37, 0x00);  // garbage
        }
    }
    // Packets of 1000 bytes, the first with a stamp of 1 s.
    for (std::size_t at = 0; at < stream.size(); at += 1000) {
        framer.startPacket(at == 0 ? std::optional<std::uint32_t>(90000) : std::nullopt, {});
        framer.addPayload(
            std::span(stream).subspan(at, std::min<std::size_t>(1000, stream.size() - at)));
    }
    framer.finish();
    ASSERT_EQ(frames.size(), 4u);
    for (std::size_t n = 0; n < 4; ++n) {
        EXPECT_EQ(payloads[n], frame(static_cast<std::uint8_t>(0x10 + n))) << n;
        EXPECT_EQ(frames[n].timeNs, 1'000'000'000 + static_cast<std::int64_t>(n) * 24'000'000);
        EXPECT_EQ(frames[n].durationNs, 24'000'000);
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("37 bytes"), std::string::npos) << warnings[0];
    const auto track = framer.track();
    ASSERT_TRUE(track);
    EXPECT_EQ(track->codecId, "A_MPEG/L2");
    EXPECT_EQ(track->audio->samplingFrequency, 48000);
}

}  // namespace
}  // namespace tarnwick::framing
