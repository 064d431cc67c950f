#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "ps/stream_code.h"

namespace tarnwick {

// The number of pictures that start inside bytes [offset, offset + length):
// picture start codes 00 00 01 00 for MPEG-2, access unit delimiters
// 00 00 01 09 for H.264, frame start codes 00 00 01 0D for VC-1. A start code
// must lie wholly inside the range; one split between two chunks is missed.
std::int32_t countPictures(std::span<const std::uint8_t> buffer, std::int32_t offset,
                           std::int32_t length, VideoCoding coding);

// Follows one video stream from chunk to chunk with its last three bytes, so
// that the pictures it holds can be counted exactly: countPictures misses a
// start code split between two chunks, and at a chunk's start it takes the
// bytes before the chunk for zeros.
class StartCodeCarry {
  public:
    // What to add to countPictures() of the stream's next chunk for the
    // exact count; takes the chunk's last bytes for the one after it.
    std::int32_t correction(std::span<const std::uint8_t> chunk, VideoCoding coding);

  private:
    std::array<std::uint8_t, 3> last_{};
    std::size_t lastSize_ = 0;
};

}  // namespace tarnwick
