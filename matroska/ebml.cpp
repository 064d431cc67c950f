/*
 * Encodes EBML variable-length IDs and sizes, and appends whole elements to a growing byte buffer.
 * Every put method writes a head through ElementHead, which checks the ID's marker bits and picks
 * the size field's length, and then writes the data bytes after it.
 */
#include "matroska/ebml.h"

#include <bit>
#include <stdexcept>
#include <string>

#include "base/byte_order.h"
#include "matroska/element_ids.h"

namespace tarnwick::matroska {
namespace {

// The largest size a field of `length` bytes holds: 7 value bits a byte,
// less the all-ones value that means unknown.
std::uint64_t largestSizeOf(int length) {
    // For a length of 1 this is 2^7 - 2 = 126, and for a length of 8 it is 2^56 - 2, the same as
    // kLargestSize.
    return (std::uint64_t{1} << (7 * length)) - 2;
}

}  // namespace

int idLength(EbmlId id) {
    // The leading byte carries the marker: 1xxxxxxx, 01xxxxxx, 001xxxxx, 0001xxxx.
    const int length = id > 0xFFFFFF ? 4 : id > 0xFFFF ? 3 : id > 0xFF ? 2 : 1;
    const auto leading = static_cast<std::uint8_t>(id >> (8 * (length - 1)));
    // Rejects IDs whose leading byte disagrees with their length: 0x42 gives length 1 but has 1
    // leading zero, and 0 has 8 leading zeros, so both throw.
    if (std::countl_zero(leading) != length - 1) {
        throw std::invalid_argument("not an EBML ID: " + std::to_string(id));
    }
    return length;
}

int sizeLength(std::uint64_t size) {
    // For a size of 127: one byte holds at most 126, so this returns 2.
    for (int length = 1; length <= kLongestSize; ++length) {
        if (size <= largestSizeOf(length)) {
            return length;
        }
    }
    throw std::invalid_argument("an EBML size of " + std::to_string(size) +
                                " does not fit eight bytes");
}

void encodeSize(std::uint64_t size, int length, std::uint8_t* out) {
    if (length < 1 || length > kLongestSize || size > largestSizeOf(length)) {
        throw std::invalid_argument("an EBML size of " + std::to_string(size) + " does not fit " +
                                    std::to_string(length) + " bytes");
    }
    // Sets the marker bit just above the 7 * length value bits: a size of 1 in one byte becomes
    // 0x81.
    const std::uint64_t marked = size | (std::uint64_t{1} << (7 * length));
    for (int n = 0; n < length; ++n) {
        out[n] = static_cast<std::uint8_t>(marked >> (8 * (length - 1 - n)));
    }
}

ElementHead::ElementHead(EbmlId id, std::uint64_t size, int sizeLength) {
    const int idBytes = idLength(id);
    for (int n = 0; n < idBytes; ++n) {
        bytes_[length_++] = static_cast<std::uint8_t>(id >> (8 * (idBytes - 1 - n)));
    }
    // The parameter hides the free function, so the function is called by its qualified name.
    const int sizeBytes = sizeLength > 0 ? sizeLength : matroska::sizeLength(size);
    encodeSize(size, sizeBytes, bytes_.data() + length_);
    length_ += static_cast<std::size_t>(sizeBytes);
}

void EbmlBuffer::putUnsigned(EbmlId id, std::uint64_t value) {
    // 256 has a bit width of 9, so it takes 2 bytes, while 0 is written as a single zero byte.
    const int bytes = value == 0 ? 1 : (std::bit_width(value) + 7) / 8;
    putHead(id, static_cast<std::uint64_t>(bytes));
    putBigEndian(bytes_, value, bytes);
}

void EbmlBuffer::putSigned(EbmlId id, std::int64_t value) {
    // The fewest bytes whose top bit still carries the sign.
    int bytes = 1;
    while (bytes < 8) {
        // 128 fails the one-byte range -128 to 127 and takes 2 bytes, while -128 fits in one.
        const std::int64_t limit = std::int64_t{1} << (8 * bytes - 1);
        if (value >= -limit && value < limit) {
            break;
        }
        ++bytes;
    }
    putHead(id, static_cast<std::uint64_t>(bytes));
    // The cast keeps the two's complement bits, and only the low `bytes` bytes are written.
    putBigEndian(bytes_, static_cast<std::uint64_t>(value), bytes);
}

void EbmlBuffer::putFloat(EbmlId id, double value) {
    putHead(id, 8);
    putBigEndian(bytes_, std::bit_cast<std::uint64_t>(value), 8);
}

void EbmlBuffer::putString(EbmlId id, std::string_view text) {
    putHead(id, text.size());
    bytes_.insert(bytes_.end(), text.begin(), text.end());
}

void EbmlBuffer::putBinary(EbmlId id, std::span<const std::uint8_t> data) {
    putHead(id, data.size());
    putBytes(data);
}

void EbmlBuffer::putMaster(EbmlId id, const EbmlBuffer& children) {
    putHead(id, children.size());
    putBytes(children.bytes());
}

void EbmlBuffer::putVoid(std::size_t totalBytes) {
    if (totalBytes < 2) {
        throw std::invalid_argument("a Void element takes at least two bytes");
    }
    // The size field's length decides how many bytes are left for the data:
    // take the shortest that can count them.
    for (int length = 1; length <= kLongestSize; ++length) {
        // The "1" is the one-byte Void ID. For 2 bytes in total, a one-byte size field leaves 0
        // data bytes (EC 80). For 129 bytes in total, one byte would leave 127, which is over the
        // 126 limit, so a two-byte field with 126 data bytes is used.
        const std::uint64_t dataBytes = totalBytes - 1 - static_cast<std::size_t>(length);
        if (totalBytes > static_cast<std::size_t>(length) && dataBytes <= largestSizeOf(length)) {
            putHead(kVoid, dataBytes, length);
            bytes_.insert(bytes_.end(), dataBytes, 0);
            return;
        }
    }
    throw std::invalid_argument("a Void element of " + std::to_string(totalBytes) + " bytes");
}

void EbmlBuffer::putId(EbmlId id) {
    // Writes the ID without a size, for callers that write the size field separately.
    putBigEndian(bytes_, id, idLength(id));
}

void EbmlBuffer::putHead(EbmlId id, std::uint64_t size, int sizeLength) {
    const ElementHead head(id, size, sizeLength);
    bytes_.insert(bytes_.end(), head.data(), head.data() + head.size());
}

void EbmlBuffer::putBytes(std::span<const std::uint8_t> data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
}

}  // namespace tarnwick::matroska
