// EBML encoding against values worked out by hand from the format's rules:
// a number's length is told by the leading zero bits of its first byte, a
// size has 7 value bits a byte and all ones means "unknown", integers are
// big-endian in the fewest bytes, floats are IEEE 754 big-endian.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "matroska/ebml.h"
#include "matroska/element_ids.h"

namespace tarnwick::matroska {
namespace {

// With the default length, the SimpleBlock case further down expects the fewest size bytes; a
// nonzero length forces that many.
Bytes head(EbmlId id, std::uint64_t size, int length = 0) {
    const ElementHead element(id, size, length);
    return Bytes(element.data(), element.data() + element.size());
}

TEST(Ebml, IdLengthComesFromTheMarkerOfItsFirstByte) {
    const struct {
        EbmlId id;
        int length;
    } cases[] = {
        {0x80, 1},       {0xEC, 1},       {0xFF, 1},       {0x4000, 2},
        {0x4286, 2},     {0x7FFF, 2},     {0x2AD7B1, 3},   {0x3FFFFF, 3},
        {0x1A45DFA3, 4}, {0x1F43B675, 4}, {0x10000000, 4},
    };
    // The first byte's leading zeros give the length: 0x80 gives 1, 0x42 gives 2, 0x2A gives 3,
    // 0x1A gives 4.
    for (const auto& c : cases) {
        EXPECT_EQ(idLength(c.id), c.length) << std::hex << c.id;
    }
    // A leading byte whose marker names another length than the bytes used.
    for (const EbmlId wrong : {0x00u, 0x01u, 0x7Fu, 0x1234u, 0x8000u, 0x40000000u, 0x9A45DFA3u}) {
        EXPECT_THROW(idLength(wrong), std::invalid_argument) << std::hex << wrong;
    }
}

TEST(Ebml, SizesTakeTheFewestBytesAndNeverTheUnknownPattern) {
    const struct {
        std::uint64_t size;
        Bytes coded;
    } cases[] = {
        {0, {0x80}},
        {1, {0x81}},
        {126, {0xFE}},
        {127, {0x40, 0x7F}},  // 0xFF alone would say "unknown"
        {128, {0x40, 0x80}},
        {16382, {0x7F, 0xFE}},
        {16383, {0x20, 0x3F, 0xFF}},
        {(1u << 21) - 2, {0x3F, 0xFF, 0xFE}},
        {(1u << 21) - 1, {0x10, 0x1F, 0xFF, 0xFF}},
        {(1u << 28) - 2, {0x1F, 0xFF, 0xFF, 0xFE}},
        {(1u << 28) - 1, {0x08, 0x0F, 0xFF, 0xFF, 0xFF}},
        {kLargestSize, {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(sizeLength(c.size), static_cast<int>(c.coded.size()));
        Bytes coded(c.coded.size());
        // Writes exactly the given number of bytes, which here is the length just checked.
        encodeSize(c.size, static_cast<int>(coded.size()), coded.data());
        EXPECT_EQ(coded, c.coded);
    }
    // kLargestSize + 1 would be all ones even in eight bytes, and no longer length exists.
    EXPECT_THROW(sizeLength(kLargestSize + 1), std::invalid_argument);
}

TEST(Ebml, FixedLengthSizesAndTheUnknownSize) {
    // Eight bytes: the marker alone in the first, the value in the last seven.
    Bytes eight(8);
    encodeSize(5, 8, eight.data());
    EXPECT_EQ(eight, (Bytes{0x01, 0, 0, 0, 0, 0, 0, 0x05}));
    // 0x0102030405 fits in the seven value bytes, so the bytes ahead of it stay zero behind the
    // 0x01 marker.
    encodeSize(0x0102030405, 8, eight.data());
    EXPECT_EQ(eight, (Bytes{0x01, 0, 0, 0x01, 0x02, 0x03, 0x04, 0x05}));
    Bytes two(2);
    encodeSize(1, 2, two.data());
    EXPECT_EQ(two, (Bytes{0x40, 0x01}));
    EXPECT_EQ(Bytes(kUnknownSize.begin(), kUnknownSize.end()),
              (Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));

    Bytes one(1);
    EXPECT_THROW(encodeSize(127, 1, one.data()), std::invalid_argument) << "the unknown pattern";
    // Lengths outside 1 to 8 are refused.
    EXPECT_THROW(encodeSize(1, 0, one.data()), std::invalid_argument);
    EXPECT_THROW(encodeSize(1, 9, one.data()), std::invalid_argument);

    // 300 = 0x12C is over 126, so two size bytes: 0x40 | 0x01, then 0x2C.
    EXPECT_EQ(head(kSimpleBlock, 300), (Bytes{0xA3, 0x41, 0x2C}));
    // A forced 8-byte size, the form for a size written later over the same bytes.
    EXPECT_EQ(head(kCluster, 0x10, 8),
              (Bytes{0x1F, 0x43, 0xB6, 0x75, 0x01, 0, 0, 0, 0, 0, 0, 0x10}));
}

TEST(Ebml, IntegersTakeTheFewestBigEndianBytes) {
    const struct {
        std::uint64_t value;
        Bytes data;
    } unsignedCases[] = {
        {0, {0x00}},
        {255, {0xFF}},
        {256, {0x01, 0x00}},
        {1'000'000, {0x0F, 0x42, 0x40}},
        {std::numeric_limits<std::uint64_t>::max(), Bytes(8, 0xFF)},
    };
    for (const auto& c : unsignedCases) {
        EbmlBuffer buffer;
        buffer.putUnsigned(kTrackNumber, c.value);
        // One-byte ID 0xD7; the size is at most 8, so one size byte 0x80 | n.
        Bytes expected = {0xD7, static_cast<std::uint8_t>(0x80 | c.data.size())};
        expected.insert(expected.end(), c.data.begin(), c.data.end());
        EXPECT_EQ(buffer.bytes(), expected) << c.value;
    }

    // Signed values take the fewest bytes whose top bit still gives the sign: 128 needs 0x00 0x80,
    // and -129 is 0xFF 0x7F.
    const struct {
        std::int64_t value;
        Bytes data;
    } signedCases[] = {
        {0, {0x00}},
        {-1, {0xFF}},
        {127, {0x7F}},
        {128, {0x00, 0x80}},  // 0x80 alone would be -128
        {-128, {0x80}},
        {-129, {0xFF, 0x7F}},
        {-32768, {0x80, 0x00}},
        {std::numeric_limits<std::int64_t>::min(), {0x80, 0, 0, 0, 0, 0, 0, 0}},
        {std::numeric_limits<std::int64_t>::max(),
         {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : signedCases) {
        EbmlBuffer buffer;
        buffer.putSigned(kReferenceBlock, c.value);
        // kReferenceBlock is the one-byte ID 0xFB.
        Bytes expected = {0xFB, static_cast<std::uint8_t>(0x80 | c.data.size())};
        expected.insert(expected.end(), c.data.begin(), c.data.end());
        EXPECT_EQ(buffer.bytes(), expected) << c.value;
    }
}

TEST(Ebml, FloatsStringsBinariesAndMasters) {
    EbmlBuffer buffer;
    // 48000 = 1.46484375 * 2^15: exponent 1023 + 15 = 0x40E, fraction 0x77 / 0x100.
    buffer.putFloat(kSamplingFrequency, 48000.0);
    // 0x88 is a size of 8: the double is written in full even though 48000 would fit a 4-byte
    // float exactly.
    EXPECT_EQ(buffer.bytes(), (Bytes{0xB5, 0x88, 0x40, 0xE7, 0x70, 0, 0, 0, 0, 0}));

    buffer.clear();
    buffer.putFloat(kDuration, -0.5);  // sign 1, exponent 1022 = 0x3FE
    // Two-byte ID 0x4489, size byte 0x88, then the 8 data bytes starting 0xBF 0xE0.
    EXPECT_EQ(buffer.bytes(), (Bytes{0x44, 0x89, 0x88, 0xBF, 0xE0, 0, 0, 0, 0, 0, 0}));

    buffer.clear();
    buffer.putString(kDocType, "matroska");
    EXPECT_EQ(buffer.bytes(), (Bytes{0x42, 0x82, 0x88, 'm', 'a', 't', 'r', 'o', 's', 'k', 'a'}));

    buffer.clear();
    buffer.putString(kName, "");
    // An empty string is just the ID and a zero size, 0x80.
    EXPECT_EQ(buffer.bytes(), (Bytes{0x53, 0x6E, 0x80}));

    const std::string utf8 =
        "Fran\xC3\xA7"
        "ais";  // UTF-8 goes in byte for byte
    buffer.clear();
    buffer.putString(kName, utf8);
    EXPECT_EQ(buffer.size(), 3u + utf8.size());
    // Index 2 because kName's ID takes two bytes. The size counts bytes, not characters: 9 for
    // this 8-letter word.
    EXPECT_EQ(buffer.bytes()[2], 0x80 | utf8.size());

    const Bytes data(200, 0x5A);
    buffer.clear();
    buffer.putBinary(kCodecPrivate, data);
    // 200 is over 126, so the size takes two bytes, 0x40 0xC8.
    Bytes expected = {0x63, 0xA2, 0x40, 200};
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(buffer.bytes(), expected);

    EbmlBuffer children;
    children.putUnsigned(kPixelWidth, 1920);   // B0 82 07 80
    children.putUnsigned(kPixelHeight, 1080);  // BA 82 04 38
    buffer.clear();
    buffer.putMaster(kVideo, children);
    // 0x88: the master's size is the 8 bytes of its two children as they were built.
    EXPECT_EQ(buffer.bytes(), (Bytes{0xE0, 0x88, 0xB0, 0x82, 0x07, 0x80, 0xBA, 0x82, 0x04, 0x38}));

    buffer.clear();
    buffer.putId(kSegment);
    // putId writes the ID alone, with no size or data after it.
    EXPECT_EQ(buffer.bytes(), (Bytes{0x18, 0x53, 0x80, 0x67}));
}

// The hard cases: 129 bytes cannot be 1 ID + 1 size byte + 127 data bytes, since the size 127 in
// one byte is 0xFF. So it becomes 2 size bytes and 126 data bytes. Likewise 16386 takes 3 size
// bytes.
TEST(Ebml, VoidsFillExactlyTheRoomAskedFor) {
    const struct {
        std::size_t total;
        Bytes headBytes;  // ID and size field; zeros follow
    } cases[] = {
        {2, {0xEC, 0x80}},
        {3, {0xEC, 0x81}},
        {128, {0xEC, 0xFE}},        // 126 bytes of data: the most one size byte counts
        {129, {0xEC, 0x40, 0x7E}},  // 127 would need the unknown pattern: two size bytes
        {130, {0xEC, 0x40, 0x7F}},
        {16385, {0xEC, 0x7F, 0xFE}},
        {16386, {0xEC, 0x20, 0x3F, 0xFE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        EbmlBuffer buffer;
        buffer.putVoid(c.total);
        ASSERT_EQ(buffer.size(), c.total);
        EXPECT_EQ(Bytes(buffer.bytes().begin(), buffer.bytes().begin() + c.headBytes.size()),
                  c.headBytes);
        EXPECT_EQ(std::count(buffer.bytes().begin() + c.headBytes.size(), buffer.bytes().end(), 0),
                  static_cast<std::ptrdiff_t>(c.total - c.headBytes.size()));
    }
    EbmlBuffer buffer;
    // One byte cannot hold both the 0xEC ID and a size field.
    EXPECT_THROW(buffer.putVoid(1), std::invalid_argument);
    EXPECT_THROW(buffer.putVoid(0), std::invalid_argument);
}

}  // namespace
}  // namespace tarnwick::matroska
