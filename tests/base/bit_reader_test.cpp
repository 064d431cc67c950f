/*
 * Checks BitReader against bytes from BitWriter and against hand-built bytes. Fields come back
 * most significant bit first and across byte boundaries. alignToByte skips only what is left of a
 * partly read byte. Reads past the end yield zero bits and set overrun.
 */
#include "base/bit_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/bit_writer.h"

namespace tarnwick {
namespace {

// Fields of every width, written by the writer, come back in order and
// across byte boundaries.
TEST(BitReader, ReadsBackWhatTheWriterWrote) {
    struct Field {
        int count;
        std::uint32_t value;
    };
    // The widths add up to 73 bits, so the 32-bit field starts at bit 23, inside a byte. The
    // zero-width field must read as 0 without moving the reader.
    const Field fields[] = {{1, 1},    {3, 5},           {12, 0xABC}, {0, 0},
                            {7, 0x40}, {32, 0xDEADBEEF}, {2, 2},      {16, 0x0001}};
    BitWriter writer;
    for (const Field& f : fields) {
        writer.putBits(f.count, f.value);
    }
    BitReader reader(writer.bytes());
    for (const Field& f : fields) {
        EXPECT_EQ(reader.bits(f.count), f.value) << f.count << " bits";
    }
    EXPECT_FALSE(reader.overrun());
}

TEST(BitReader, ReadsTheMostSignificantBitFirst) {
    const std::vector<std::uint8_t> bytes = {0x9C, 0x35};  // 1001 1100 0011 0101
    BitReader reader(bytes);
    EXPECT_EQ(reader.bit(), 1u);
    // After the leading 1, the other three bits of 1001 are 001. The next eight bits span both
    // bytes: 1100 from the first and 0011 from the second give 0xC3.
    EXPECT_EQ(reader.bits(3), 0b001u);
    EXPECT_EQ(reader.bits(8), 0xC3u);
    EXPECT_EQ(reader.bits(4), 0x5u);
}

TEST(BitReader, AlignToByteSkipsTheRestOfAByteOnly) {
    const std::vector<std::uint8_t> bytes = {0xFF, 0x12, 0x34};
    BitReader reader(bytes);
    // At position 0 this moves nothing, so the three bits still come from 0xFF.
    reader.alignToByte();
    EXPECT_EQ(reader.bits(3), 0x7u);
    // This skips the five bits left in 0xFF. The later align is already on a boundary and skips
    // none, so 0x34 directly follows 0x12.
    reader.alignToByte();
    EXPECT_EQ(reader.bits(8), 0x12u);
    reader.alignToByte();
    EXPECT_EQ(reader.bits(8), 0x34u);
}

TEST(BitReader, PastTheEndGivesZerosAndOverrun) {
    const std::vector<std::uint8_t> bytes = {0xF0};
    BitReader reader(bytes);
    // 0xF0 is 1111 0000, so its top six bits are 111100 and two zero bits remain.
    EXPECT_EQ(reader.bits(6), 0b111100u);
    EXPECT_FALSE(reader.overrun());
    // Two bits left, four asked: the missing ones read as 0.
    EXPECT_EQ(reader.bits(4), 0u);
    EXPECT_TRUE(reader.overrun());

    BitReader empty(std::span<const std::uint8_t>{});
    // A zero-width read needs no bytes, so even an empty reader does not overrun.
    EXPECT_EQ(empty.bits(0), 0u);
    EXPECT_FALSE(empty.overrun());
    EXPECT_EQ(empty.bit(), 0u);
    EXPECT_TRUE(empty.overrun());
}

}  // namespace
}  // namespace tarnwick
