// The Dolby Digital analyser over any bytes and any range: the first bytes of
// the input choose offset, length and slot (offset and length may point
// before, into or past the buffer), the rest is the buffer, copied to an
// exactly-sized vector so that a read outside it is caught.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "analysis/dd_info.h"

namespace {

std::int32_t signed16(const std::uint8_t* bytes) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) {
        return 0;
    }
    const std::int32_t offset = signed16(data);
    const std::int32_t length = signed16(data + 2);
    const std::int32_t slot = data[4] & 0x0F;
    const std::vector<std::uint8_t> buffer(data + 5, data + size);

    const tarnwick::AnalyserResult result =
        tarnwick::DDinfo({.buffer = buffer, .offset = offset, .length = length, .slot = slot});
    // A report is at most four lines and needs at least six bytes of its own:
    // a sync word and five header bytes, of which the last may start the
    // next sync word.
    if (result.lines.size() > 4 * (buffer.size() / 6)) {
        std::abort();
    }
    return 0;
}
