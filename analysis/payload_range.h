#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace tarnwick {

// The bytes of buffer[offset .. offset + length - 1] that lie inside the
// buffer: an analyser reads these and nothing else. A length below 1 gives
// no bytes; the sum is taken in 64 bits so that no pair of values overflows.
inline std::span<const std::uint8_t> payloadRange(std::span<const std::uint8_t> buffer,
                                                  std::int32_t offset, std::int32_t length) {
    if (length < 1) {
        return {};
    }
    const auto size = static_cast<std::int64_t>(buffer.size());
    const std::int64_t begin = std::clamp<std::int64_t>(offset, 0, size);
    const std::int64_t end = std::clamp<std::int64_t>(std::int64_t{offset} + length, begin, size);
    return buffer.subspan(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

}  // namespace tarnwick
