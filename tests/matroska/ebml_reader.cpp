/*
 * Walks the bytes of an EBML file without any help from the writer's code. readVint decodes one
 * variable-length number, and ebmlElements reads two of them per element (the ID, then the size)
 * to list the siblings inside a byte range. The child lookups call ebmlElements again over a
 * parent's data range each time, so nothing is cached. The value readers then take an element's
 * data as a big-endian unsigned or sign-extended integer, a 4- or 8-byte IEEE float, a string or
 * raw bytes. ebmlBlock splits a block's data into track number, relative time, flags and frame.
 */
#include "tests/matroska/ebml_reader.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace tarnwick::test {
namespace {

// A variable-length integer at `at`: its length is one more than the
// leading zero bits of its first byte.
struct Vint {
    // The bytes exactly as read, marker bit kept; IDs are compared in this form.
    std::uint64_t withMarker = 0;
    std::uint64_t value = 0;  // marker bit removed
    int length = 0;
    bool allOnes = false;
};

Vint readVint(const EbmlBytes& file, std::uint64_t at) {
    if (at >= file.size()) {
        throw std::runtime_error("EBML: a number past the end at " + std::to_string(at));
    }
    // For example, 0x1A has three leading zero bits, so length 4. A 0x00 byte gives 9, which the
    // next check rejects.
    const int length = std::countl_zero(file[at]) + 1;
    if (length > 8 || at + static_cast<std::uint64_t>(length) > file.size()) {
        throw std::runtime_error("EBML: no number at " + std::to_string(at));
    }
    Vint vint;
    vint.length = length;
    for (int n = 0; n < length; ++n) {
        vint.withMarker = (vint.withMarker << 8) | file[at + static_cast<std::uint64_t>(n)];
    }
    // 7 value bits per byte: length 2 gives 0x3FFF, and masking drops the marker. For 0x40 0x7F
    // the value is 127.
    const std::uint64_t valueBits = (std::uint64_t{1} << (7 * length)) - 1;
    vint.value = vint.withMarker & valueBits;
    // For example, a single 0xFF gives value 0x7F, equal to the mask, so the size is unknown.
    vint.allOnes = vint.value == valueBits;
    return vint;
}

std::uint64_t bigEndian(const EbmlBytes& file, const EbmlElement& element) {
    // Size 0 yields 0. file.at bounds-checks each byte read.
    if (element.size > 8) {
        throw std::runtime_error("EBML: an integer of " + std::to_string(element.size) + " bytes");
    }
    std::uint64_t value = 0;
    for (std::uint64_t n = 0; n < element.size; ++n) {
        value = (value << 8) | file.at(element.data + n);
    }
    return value;
}

}  // namespace

std::vector<EbmlElement> ebmlElements(const EbmlBytes& file, std::uint64_t from, std::uint64_t to) {
    std::vector<EbmlElement> elements;
    std::uint64_t at = from;
    while (at < to) {
        const Vint id = readVint(file, at);
        // IDs are 1 to 4 bytes; a longer marker is refused even where a size could be.
        if (id.length > 4) {
            throw std::runtime_error("EBML: an ID longer than 4 bytes at " + std::to_string(at));
        }
        const Vint size = readVint(file, at + static_cast<std::uint64_t>(id.length));
        EbmlElement element;
        element.id = static_cast<std::uint32_t>(id.withMarker);
        element.start = at;
        element.data = at + static_cast<std::uint64_t>(id.length + size.length);
        element.unknownSize = size.allOnes;
        // An unknown size is taken to run to `to`, the end of the enclosing range, so the element
        // swallows everything after it and the loop ends there.
        element.size = size.allOnes ? to - element.data : size.value;
        // This is the only bound check on the data; `to` is the file size at top level, so every
        // element returned lies inside the file.
        if (element.data + element.size > to) {
            throw std::runtime_error("EBML: element " + std::to_string(element.id) + " at " +
                                     std::to_string(at) + " runs past its parent");
        }
        elements.push_back(element);
        at = element.end();
    }
    return elements;
}

std::vector<EbmlElement> ebmlChildren(const EbmlBytes& file, const EbmlElement& parent) {
    return ebmlElements(file, parent.data, parent.end());
}

std::optional<EbmlElement> ebmlChild(const EbmlBytes& file, const EbmlElement& parent,
                                     std::uint32_t id) {
    // Walks all children again on every call and returns the first match in file order.
    for (const EbmlElement& child : ebmlChildren(file, parent)) {
        if (child.id == id) {
            return child;
        }
    }
    return std::nullopt;
}

std::vector<EbmlElement> ebmlChildrenWithId(const EbmlBytes& file, const EbmlElement& parent,
                                            std::uint32_t id) {
    std::vector<EbmlElement> found;
    for (const EbmlElement& child : ebmlChildren(file, parent)) {
        if (child.id == id) {
            found.push_back(child);
        }
    }
    return found;
}

std::uint64_t ebmlUnsigned(const EbmlBytes& file, const EbmlElement& element) {
    return bigEndian(file, element);
}

std::int64_t ebmlSigned(const EbmlBytes& file, const EbmlElement& element) {
    const std::uint64_t raw = bigEndian(file, element);
    // Zero bytes give 0, and eight bytes already fill the 64-bit width, so neither needs sign
    // extension.
    if (element.size == 0 || element.size == 8) {
        return static_cast<std::int64_t>(raw);
    }
    // Sign extension by flip and subtract: 1 byte 0xFF gives 0x7F - 0x80 = -1, and 0x7F gives 0xFF
    // - 0x80 = 127.
    const std::uint64_t sign = std::uint64_t{1} << (8 * element.size - 1);
    return static_cast<std::int64_t>(raw ^ sign) - static_cast<std::int64_t>(sign);
}

double ebmlFloat(const EbmlBytes& file, const EbmlElement& element) {
    // A 4-byte float is widened to double; other sizes than 4 and 8 are refused.
    if (element.size == 4) {
        return std::bit_cast<float>(static_cast<std::uint32_t>(bigEndian(file, element)));
    }
    if (element.size == 8) {
        return std::bit_cast<double>(bigEndian(file, element));
    }
    throw std::runtime_error("EBML: a float of " + std::to_string(element.size) + " bytes");
}

std::string ebmlString(const EbmlBytes& file, const EbmlElement& element) {
    return std::string(file.begin() + static_cast<std::ptrdiff_t>(element.data),
                       file.begin() + static_cast<std::ptrdiff_t>(element.end()));
}

EbmlBytes ebmlBinary(const EbmlBytes& file, const EbmlElement& element) {
    return EbmlBytes(file.begin() + static_cast<std::ptrdiff_t>(element.data),
                     file.begin() + static_cast<std::ptrdiff_t>(element.end()));
}

// Layout: the track number as a vint, a 2-byte signed time, one flags byte, and all the remaining
// bytes returned as one frame.
EbmlBlock ebmlBlock(const EbmlBytes& file, const EbmlElement& block) {
    const Vint track = readVint(file, block.data);
    const std::uint64_t header = block.data + static_cast<std::uint64_t>(track.length);
    if (header + 3 > block.end()) {
        throw std::runtime_error("EBML: a block too short for its header");
    }
    EbmlBlock result;
    // The marker is removed: a first byte of 0x81 gives track 1.
    result.track = track.value;
    result.relativeTime =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(file[header] << 8 | file[header + 1]));
    result.flags = file[header + 2];
    result.frame = EbmlBytes(file.begin() + static_cast<std::ptrdiff_t>(header + 3),
                             file.begin() + static_cast<std::ptrdiff_t>(block.end()));
    return result;
}

}  // namespace tarnwick::test
