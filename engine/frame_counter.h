#pragma once

#include <cstdint>
#include <span>

#include "engine/stream_code.h"

namespace tarnwick {

// The number of pictures that start inside bytes [offset, offset + length):
// picture start codes 00 00 01 00 for MPEG-2, access unit delimiters
// 00 00 01 09 for H.264, frame start codes 00 00 01 0D for VC-1. A start code
// must lie wholly inside the range; one split between two chunks is missed.
std::int32_t countPictures(std::span<const std::uint8_t> buffer, std::int32_t offset,
                           std::int32_t length, VideoCoding coding);

}  // namespace tarnwick
