#pragma once

// Reads a bit stream most significant bit first, the counterpart of
// BitWriter: fields come out in the order a header lists them.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tarnwick {

class BitReader {
  public:
    explicit BitReader(std::span<const std::uint8_t> data) : data_(data) {}

    // The next `count` bits (0 to 32) as a number. Reading past the end
    // yields zeros and marks the reader as overrun, so that a damaged field
    // ends at the caller's next check instead of outside the data.
    std::uint32_t bits(int count) {
        std::uint32_t value = 0;
        for (int n = 0; n < count; ++n) {
            value = (value << 1) | bit();
        }
        return value;
    }
    std::uint32_t bit() {
        const std::size_t byte = position_ / 8;
        if (byte >= data_.size()) {
            overrun_ = true;
            return 0;
        }
        const std::uint32_t value = (data_[byte] >> (7 - position_ % 8)) & 1;
        ++position_;
        return value;
    }
    // Skips to the next byte boundary (nothing when on one).
    void alignToByte() { position_ = (position_ + 7) / 8 * 8; }
    bool overrun() const { return overrun_; }

  private:
    std::span<const std::uint8_t> data_;
    std::size_t position_ = 0;
    bool overrun_ = false;
};

}  // namespace tarnwick
