#include "base/text_format.h"

#include <cmath>
#include <cstdio>

namespace tarnwick {

std::string hex8(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
    return text;
}

std::string hex2(std::uint8_t value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value));
    return text;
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
