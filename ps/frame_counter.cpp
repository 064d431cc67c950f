#include "ps/frame_counter.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Start codes whose code byte lies in [from, end); every byte they need lies
// at index from - 3 or later.
std::int32_t countWhole(const std::uint8_t* data, std::size_t from, std::size_t end,
                        std::uint8_t code) {
    std::int32_t count = 0;
    std::size_t position = from;
#if defined(__SSE2__)
    // Sixteen code positions at a time: 00 00 01 code, each byte compared in
    // a load of its own offset.
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1);
    const __m128i codes = _mm_set1_epi8(static_cast<char>(code));
    auto load = [data](std::size_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    };
    for (; position + 16 <= end; position += 16) {
        const __m128i zeros = _mm_and_si128(_mm_cmpeq_epi8(load(position - 3), zero),
                                            _mm_cmpeq_epi8(load(position - 2), zero));
        const __m128i oneAndCode = _mm_and_si128(_mm_cmpeq_epi8(load(position - 1), one),
                                                 _mm_cmpeq_epi8(load(position), codes));
        // Start codes are rare: clearing bit by bit beats a popcount call.
        for (auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(zeros, oneAndCode)));
             hits != 0; hits &= hits - 1) {
            ++count;
        }
    }
#endif
    for (; position < end; ++position) {
        count += data[position] == code && data[position - 1] == 1 && data[position - 2] == 0 &&
                 data[position - 3] == 0;
    }
    return count;
}

}  // namespace

// Video payloads are most of a file. Most of their bytes are never 01, so the
// search jumps from one 01 to the next with memchr; in payloads where 01 is
// common (low-entropy pictures, stuffing) it compares sixteen bytes at a time
// instead. Either way it counts what a four-byte window that starts at zero
// would: bytes before the range count as 00, so a range that begins with
// 01 00 holds an MPEG-2 picture start code.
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
    std::size_t position = begin;  // where the search for the next 01 goes on
    std::size_t searches = 0;
    while (position + 1 < end) {
        // Many 01 bytes close together: compare the rest wholesale.
        if (++searches > 8 && position >= begin + 3 && position - begin < searches * 64) {
            return count + countWhole(data, position + 1, end, code);
        }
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

std::int32_t StartCodeCarry::correction(std::span<const std::uint8_t> chunk, VideoCoding coding) {
    const std::uint8_t code = pictureStartCode(coding);
    // The carried bytes, then the chunk's first three: every start code that
    // ends in the chunk's first three bytes lies in them.
    std::array<std::uint8_t, 6> joined{};
    std::copy_n(last_.begin(), lastSize_, joined.begin());
    const std::size_t head = std::min<std::size_t>(chunk.size(), 3);
    std::copy_n(chunk.begin(), head, joined.begin() + static_cast<std::ptrdiff_t>(lastSize_));
    const std::size_t joinedSize = lastSize_ + head;

    std::int32_t real = 0;
    for (std::size_t end = std::max<std::size_t>(lastSize_, 3); end < joinedSize; ++end) {
        real += joined[end - 3] == 0 && joined[end - 2] == 0 && joined[end - 1] == 1 &&
                joined[end] == code;
    }
    // What countPictures takes at the start, with zeros before the chunk.
    std::int32_t assumed = 0;
    if (chunk.size() >= 2) {
        assumed += chunk[0] == 1 && chunk[1] == code;
    }
    if (chunk.size() >= 3) {
        assumed += chunk[0] == 0 && chunk[1] == 1 && chunk[2] == code;
    }

    // The last three bytes of the stream so far.
    if (chunk.size() >= 3) {
        std::copy(chunk.end() - 3, chunk.end(), last_.begin());
        lastSize_ = 3;
    } else {
        std::array<std::uint8_t, 6> all{};
        std::copy_n(last_.begin(), lastSize_, all.begin());
        std::copy(chunk.begin(), chunk.end(), all.begin() + static_cast<std::ptrdiff_t>(lastSize_));
        const std::size_t allSize = lastSize_ + chunk.size();
        lastSize_ = std::min<std::size_t>(allSize, 3);
        std::copy_n(all.begin() + static_cast<std::ptrdiff_t>(allSize - lastSize_), lastSize_,
                    last_.begin());
    }
    return real - assumed;
}

}  // namespace tarnwick
