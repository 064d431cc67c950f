#include "base/text_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tarnwick {

std::string hex(std::uint64_t value, int digits) {
    char text[40];
    const int length = std::snprintf(text, sizeof text, "%0*llX", std::clamp(digits, 0, 32),
                                     static_cast<unsigned long long>(value));
    return std::string(text, static_cast<std::size_t>(length));
}

std::string formatLongTime(double days) {
    if (!std::isfinite(days)) {
        days = 0;
    }
    double dayFraction = days - std::floor(days);
    // Rounded to the millisecond first, as a date-time value is, then truncated
    // to whole seconds for display.
    auto milliseconds = static_cast<long long>(std::llround(dayFraction * 86400000.0)) % 86400000;
    long long seconds = milliseconds / 1000;
    char text[16];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

}  // namespace tarnwick
