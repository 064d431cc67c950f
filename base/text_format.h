#pragma once

#include <cstdint>
#include <string>

namespace tarnwick {

// A time stamp as 8 upper-case hexadecimal digits, e.g. "0001A2B3".
std::string hex8(std::uint32_t value);
// A byte as 2 upper-case hexadecimal digits, e.g. "C9".
std::string hex2(std::uint8_t value);

// A duration in days shown as a time of day in the long time format h:mm:ss
// (hours without a leading zero; only the part below 24 hours counts).
std::string formatLongTime(double days);

}  // namespace tarnwick
