// The H.264 analyser over any bytes and any range. The first bytes of the input
// choose offset, length and PTS (the range may start before, inside or past the
// buffer); the rest is the buffer, copied to an exactly-sized vector so that a
// read past either end is caught. The report must depend on the bytes of the
// range alone: the same bytes copied into a buffer of their own give the same
// lines, so a read outside the range but inside the buffer is caught too.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/h264_info.h"
#include "analysis/payload_range.h"

namespace {

// Every detail line of an analyser is indented by three blanks.
void checkIndent(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (line.substr(0, 3) != "   ") {
            std::abort();
        }
    }
}

// A value from -(limit) to +(limit), mostly in and around the buffer.
std::int32_t around(const std::uint8_t* bytes, std::size_t limit) {
    const auto raw =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]));
    return raw % static_cast<std::int32_t>(limit + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kHeader = 8;
    if (size < kHeader) {
        return 0;
    }
    const std::vector<std::uint8_t> buffer(data + kHeader, data + size);
    const std::int32_t offset = around(data, buffer.size() + 8);
    const std::int32_t length = around(data + 2, buffer.size() + 8);
    const std::uint32_t pts =
        static_cast<std::uint32_t>(data[4]) << 24 | data[5] << 16 | data[6] << 8 | data[7];

    const auto lines =
        tarnwick::H264info({.buffer = buffer, .offset = offset, .length = length, .pts = pts})
            .lines;
    checkIndent(lines);

    const auto range = tarnwick::payloadRange(buffer, offset, length);
    const std::vector<std::uint8_t> alone(range.begin(), range.end());
    const auto aloneLines =
        tarnwick::H264info(
            {.buffer = alone, .length = static_cast<std::int32_t>(alone.size()), .pts = pts})
            .lines;
    if (lines != aloneLines) {
        std::abort();
    }
    return 0;
}
