#include "mux/lpcm_format.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnwick {
namespace {

using Header = std::vector<std::uint8_t>;

// Header bytes after the substream id: frame count, first access unit
// pointer (two bytes), emphasis/mute/frame number, the format byte, dynamic
// range. The format byte holds quantization (bits 7-6: 16, 20, 24 bits),
// sampling frequency (bits 5-4: 48, 96 kHz) and channels - 1 (bits 2-0).
Header header(std::uint8_t formatByte, std::uint8_t frameByte = 0x00) {
    return {0x07, 0x00, 0x04, frameByte, formatByte, 0x80};
}

TEST(LpcmFormat, ReadsQuantizationFrequencyAndChannels) {
    const struct {
        std::uint8_t formatByte;
        LpcmFormat expected;
    } cases[] = {
        {0x01, {16, 48000, 2}},                                                  // 00 00 0 001
        {0x00, {16, 48000, 1}}, {0x07, {16, 48000, 8}}, {0x51, {20, 96000, 2}},  // 01 01 0 001
        {0x85, {24, 48000, 6}},  // 10 00 0 101, the byte ffmpeg writes for 24-bit 5.1
        {0x91, {24, 96000, 2}},  // 10 01 0 001
        {0x89, {24, 48000, 2}},  // the reserved bit 3 is not part of the format
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lpcmFormat(header(c.formatByte)), c.expected) << std::hex << int(c.formatByte);
    }
}

TEST(LpcmFormat, FrameNumberEmphasisAndDynamicRangeDoNotChangeTheFormat) {
    Header changing = header(0x85, 0xDF);  // emphasis, mute, frame number 31
    changing[5] = 0x13;
    EXPECT_EQ(lpcmFormat(changing), lpcmFormat(header(0x85)));
}

TEST(LpcmFormat, ReservedValuesAndShortHeadersNameNoFormat) {
    EXPECT_EQ(lpcmFormat(header(0xC1)), std::nullopt) << "quantization 3";
    EXPECT_EQ(lpcmFormat(header(0x21)), std::nullopt) << "frequency 2";
    EXPECT_EQ(lpcmFormat(header(0x31)), std::nullopt) << "frequency 3";
    EXPECT_EQ(lpcmFormat(Header{0x07, 0x00, 0x04, 0x00, 0x01}), std::nullopt);
}

TEST(LpcmFormat, DescribesItselfForMessages) {
    EXPECT_EQ(describe({24, 48000, 6}), "24 bits, 48000 Hz, 6 channels");
    EXPECT_EQ(describe({16, 96000, 1}), "16 bits, 96000 Hz, 1 channel");
}

}  // namespace
}  // namespace tarnwick
