// The MPEG-2 video analyser over any bytes and any range: the first bytes of
// the input choose offset and length (which may point before, into or past
// the buffer) and the PTS, the rest is the buffer, copied to an exactly-sized
// vector so that a read outside it is caught.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "analysis/mpeg2_info.h"

namespace {

std::int32_t signed16(const std::uint8_t* bytes) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) {
        return 0;
    }
    const std::int32_t offset = signed16(data);
    const std::int32_t length = signed16(data + 2);
    const std::uint32_t pts =
        static_cast<std::uint32_t>(data[4]) << 24 | data[5] << 16 | data[6] << 8 | data[7];
    const std::vector<std::uint8_t> buffer(data + 8, data + size);

    const tarnwick::AnalyserResult result = tarnwick::MPEG2info(
        {.buffer = buffer, .offset = offset, .length = length, .pts = pts, .dts = ~pts});
    // At most two lines per byte scanned (a start code's byte logs at most
    // the two found lines, a sequence header byte the aspect and rate lines).
    if (result.lines.size() > 2 * buffer.size()) {
        std::abort();
    }
    return 0;
}
