#pragma once

// Writes a bit stream most significant bit first, so that a header can be
// built field by field, one commented call per field:
//     w.putBits(2, 3);  // PROFILE: advanced

#include <cstdint>
#include <vector>

namespace tarnwick {

class BitWriter {
  public:
    // Appends the low `count` bits of `value` (count 0 to 32). Throws
    // std::invalid_argument when the value does not fit, so a test cannot
    // silently write another field than the one it names.
    void putBits(int count, std::uint32_t value);
    void putBit(bool value) { putBits(1, value ? 1 : 0); }
    // Pads with 0 bits up to the next byte boundary.
    void alignWithZeros();

    bool aligned() const { return bitCount_ % 8 == 0; }
    std::size_t bitCount() const { return bitCount_; }
    // The bytes written so far; a partly written last byte has 0 bits at the end.
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
    std::size_t bitCount_ = 0;
};

}  // namespace tarnwick
