/*
 * Reads subpicture unit headers in the DVD form (16-bit size and offset) or the HD form (two zero
 * bytes, then 32-bit fields), all big-endian. canOpenUnit judges a unit by its header alone;
 * firstSequenceFits also checks the link of its first control sequence.
 */
#include "subtitles/subpicture_unit_header.h"

namespace tarnwick::subtitles {
namespace {

// Most significant byte first: 0x01 0x2C gives 300. A count of up to 4 fits the result.
std::uint32_t bigEndian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t n = 0; n < count; ++n) {
        value = (value << 8) | bytes[at + n];
    }
    return value;
}

}  // namespace

std::size_t unitHeaderSize(std::span<const std::uint8_t> start) {
    // Reads two bytes, so at least two must be present.
    return start[0] == 0 && start[1] == 0 ? 10 : 4;
}

UnitHeader readUnitHeader(std::span<const std::uint8_t> start) {
    UnitHeader header;
    if (unitHeaderSize(start) == 10) {
        header.form = UnitForm::Hd;
        header.size = bigEndian(start, 2, 4);
        header.firstSequence = bigEndian(start, 6, 4);
    } else {
        header.size = bigEndian(start, 0, 2);
        header.firstSequence = bigEndian(start, 2, 2);
    }
    return header;
}

bool canOpenUnit(std::span<const std::uint8_t> start) {
    if (start.size() < 2 || start.size() < unitHeaderSize(start)) {
        return false;
    }
    const UnitHeader header = readUnitHeader(start);
    // The first sequence must start after the header, and its own header must end before the unit
    // does. With DVD size 100 and offset 96, 96 + 4 is not below 100, so the check fails.
    return header.size <= kMaxUnitSize && header.firstSequence >= header.headerSize() &&
           std::size_t{header.firstSequence} + header.sequenceHeaderSize() < header.size;
}

bool firstSequenceFits(std::span<const std::uint8_t> unit) {
    if (!canOpenUnit(unit)) {
        return false;
    }
    const UnitHeader header = readUnitHeader(unit);
    if (header.size != unit.size()) {
        return false;
    }
    const std::size_t at = header.firstSequence;
    // The next-sequence offset takes 2 bytes in the DVD form and 4 in the HD form.
    const std::size_t offsetSize = header.sequenceHeaderSize() - 2;
    const std::size_t next = bigEndian(unit, at + 2, offsetSize);
    // A sequence pointing at itself is the last one; any other next must lie past this header,
    // with room for its own.
    return next == at || (next > at + header.sequenceHeaderSize() &&
                          next + header.sequenceHeaderSize() < unit.size());
}

}  // namespace tarnwick::subtitles
