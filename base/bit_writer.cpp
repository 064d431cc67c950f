/*
 * Packs fields into bytes most significant bit first: putBits checks its arguments, then sets bits
 * one by one, and alignWithZeros pads through it to a byte boundary.
 */
#include "base/bit_writer.h"

#include <stdexcept>
#include <string>

namespace tarnwick {

void BitWriter::putBits(int count, std::uint32_t value) {
    if (count < 0 || count > 32) {
        throw std::invalid_argument("putBits: bad bit count " + std::to_string(count));
    }
    // A count of 32 skips the check, since shifting by 32 is undefined; with count 3, value 9
    // gives 9 >> 3 = 1 and is refused.
    if (count < 32 && (value >> count) != 0) {
        throw std::invalid_argument("putBits: " + std::to_string(value) + " does not fit in " +
                                    std::to_string(count) + " bits");
    }
    for (int bit = count - 1; bit >= 0; --bit) {
        // A zero byte is added at each multiple of 8 bits, so bit 10 sets 0x80 >> 2 = 0x20 in the
        // second byte.
        if (bitCount_ % 8 == 0) {
            bytes_.push_back(0);
        }
        if ((value >> bit) & 1) {
            bytes_.back() |= static_cast<std::uint8_t>(0x80 >> (bitCount_ % 8));
        }
        ++bitCount_;
    }
}

void BitWriter::alignWithZeros() {
    while (!aligned()) {
        putBits(1, 0);
    }
}

}  // namespace tarnwick
