#pragma once

#include <cstdint>
#include <string>

namespace tarnwick {

// A number in upper-case hexadecimal with at least `digits` (up to 32)
// digits, padded with zeros: hex(0x1A2B3, 16) is "000000000001A2B3"; a wider
// value keeps all its digits.
std::string hex(std::uint64_t value, int digits);
// A time stamp as 8 upper-case hexadecimal digits, e.g. "0001A2B3".
inline std::string hex8(std::uint32_t value) {
    return hex(value, 8);
}
// A byte as 2 upper-case hexadecimal digits, e.g. "C9".
inline std::string hex2(std::uint8_t value) {
    return hex(value, 2);
}

// A duration in days shown as a time of day in the long time format h:mm:ss
// (hours without a leading zero; only the part below 24 hours counts).
std::string formatLongTime(double days);

}  // namespace tarnwick
