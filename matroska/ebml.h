#pragma once

// EBML, the binary layout of a Matroska file: every element is its ID, the
// size of its data and the data. IDs and sizes are variable-length integers
// whose first byte tells their length by its leading zero bits (1xxxxxxx is
// one byte, 01xxxxxx xxxxxxxx two, up to 00000001 and seven more bytes).
// An ID keeps those marker bits as part of its value (0x1A45DFA3 is four
// bytes); a size does not (0x81 is a size of 1). A size whose value bits are
// all ones means "unknown".

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tarnwick::matroska {

using Bytes = std::vector<std::uint8_t>;
using EbmlId = std::uint32_t;

// The longest size field: eight bytes hold 56 value bits.
inline constexpr int kLongestSize = 8;
// The largest size that any length can hold: all 56 bits set means unknown.
inline constexpr std::uint64_t kLargestSize = (std::uint64_t{1} << 56) - 2;

// The bytes of an ID, 1 to 4: the length that its marker bits name.
int idLength(EbmlId id);

// The fewest bytes that hold `size` as a size field (1 to 8). Each length
// has one value fewer than its bits could hold: all ones is "unknown".
int sizeLength(std::uint64_t size);

// A size field of `length` bytes (1 to 8) at `out`; throws
// std::invalid_argument when the size does not fit that length.
void encodeSize(std::uint64_t size, int length, std::uint8_t* out);

// An element's head (ID and size field, at most 12 bytes) built in place,
// without touching the heap: the way to start an element whose data is
// written apart, such as a block's frame.
class ElementHead {
  public:
    // The size field takes the fewest bytes, or `sizeLength` bytes when given.
    ElementHead(EbmlId id, std::uint64_t size, int sizeLength = 0);

    const std::uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return length_; }

  private:
    std::array<std::uint8_t, 4 + kLongestSize> bytes_{};
    std::size_t length_ = 0;
};

// The 8-byte size field that says "size unknown" (01 FF FF FF FF FF FF FF).
inline constexpr std::array<std::uint8_t, 8> kUnknownSize = {0x01, 0xFF, 0xFF, 0xFF,
                                                             0xFF, 0xFF, 0xFF, 0xFF};

// Elements built in memory, one after another, for the parts of a file
// that are small: the header, the track list, the index.
class EbmlBuffer {
  public:
    // An unsigned integer in the fewest bytes, at least one.
    void putUnsigned(EbmlId id, std::uint64_t value);
    // A signed integer, two's complement, in the fewest bytes.
    void putSigned(EbmlId id, std::int64_t value);
    // An IEEE 754 double, eight bytes big-endian.
    void putFloat(EbmlId id, double value);
    // Text as it is (ASCII or UTF-8, as the element wants), no terminator.
    void putString(EbmlId id, std::string_view text);
    void putBinary(EbmlId id, std::span<const std::uint8_t> data);
    // A master element whose children are `children`.
    void putMaster(EbmlId id, const EbmlBuffer& children);
    // A Void element of exactly `totalBytes` bytes, head included (at least
    // two): room kept for something written later, or skipped by readers.
    void putVoid(std::size_t totalBytes);
    // An ID alone, for an element whose size is written apart.
    void putId(EbmlId id);
    // An element's head for data that follows apart.
    void putHead(EbmlId id, std::uint64_t size, int sizeLength = 0);
    void putBytes(std::span<const std::uint8_t> data);

    // Empties the buffer, keeping its memory for the next elements.
    void clear() { bytes_.clear(); }

    const Bytes& bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }

  private:
    Bytes bytes_;
};

}  // namespace tarnwick::matroska
