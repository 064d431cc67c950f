#include "engine/frame_counter.h"

#include <algorithm>
#include <cstring>

namespace tarnwick {

namespace {

std::uint8_t pictureStartCode(VideoCoding coding) {
    switch (coding) {
        case VideoCoding::H264:
            return 0x09;
        case VideoCoding::Vc1:
            return 0x0D;
        case VideoCoding::Mpeg2:
            break;
    }
    return 0x00;
}

}  // namespace

// Video payloads are most of a file, so this looks only at the 01 bytes
// (found with memchr) instead of shifting every byte through a window. It
// counts what a four-byte window that starts at zero would: bytes before the
// range count as 00, so a range that begins with 01 00 holds an MPEG-2
// picture start code.
std::int32_t countPictures(std::span<const std::uint8_t> buffer, std::int32_t offset,
                           std::int32_t length, VideoCoding coding) {
    if (offset < 0 || length < 2 || static_cast<std::size_t>(offset) >= buffer.size()) {
        return 0;
    }
    const std::size_t begin = static_cast<std::size_t>(offset);
    const std::size_t end = std::min(buffer.size(), begin + static_cast<std::size_t>(length));
    const std::uint8_t* const data = buffer.data();
    const std::uint8_t code = pictureStartCode(coding);
    auto zeroAt = [&](std::size_t position, std::size_t back) {
        return position < begin + back || data[position - back] == 0;
    };
    std::int32_t count = 0;
    std::size_t position = begin;
    while (position + 1 < end) {
        const void* found = std::memchr(data + position, 0x01, end - 1 - position);
        if (found == nullptr) {
            break;
        }
        position = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data);
        if (data[position + 1] == code && zeroAt(position, 1) && zeroAt(position, 2)) {
            ++count;
        }
        ++position;
    }
    return count;
}

}  // namespace tarnwick
