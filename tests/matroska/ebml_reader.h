#pragma once

// Reads the elements of an EBML file back, written from the format's rules
// apart from the writer's code, so that tests look at what a reader sees.
// Throws std::runtime_error for bytes that are no element where one must be.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::test {

using EbmlBytes = std::vector<std::uint8_t>;

struct EbmlElement {
    std::uint32_t id = 0;      // marker bits included
    std::uint64_t start = 0;   // of the ID, in the file
    std::uint64_t data = 0;    // of the data
    std::uint64_t size = 0;    // of the data
    bool unknownSize = false;  // its size field was all ones

    std::uint64_t end() const { return data + size; }
};

// The elements one after another in [from, to).
std::vector<EbmlElement> ebmlElements(const EbmlBytes& file, std::uint64_t from, std::uint64_t to);
// The children of a master element.
std::vector<EbmlElement> ebmlChildren(const EbmlBytes& file, const EbmlElement& parent);
// The first child with that ID.
std::optional<EbmlElement> ebmlChild(const EbmlBytes& file, const EbmlElement& parent,
                                     std::uint32_t id);
// Every child with that ID.
std::vector<EbmlElement> ebmlChildrenWithId(const EbmlBytes& file, const EbmlElement& parent,
                                            std::uint32_t id);

std::uint64_t ebmlUnsigned(const EbmlBytes& file, const EbmlElement& element);
std::int64_t ebmlSigned(const EbmlBytes& file, const EbmlElement& element);
double ebmlFloat(const EbmlBytes& file, const EbmlElement& element);
std::string ebmlString(const EbmlBytes& file, const EbmlElement& element);
EbmlBytes ebmlBinary(const EbmlBytes& file, const EbmlElement& element);

// A SimpleBlock's or Block's header and frame.
struct EbmlBlock {
    std::uint64_t track = 0;
    std::int16_t relativeTime = 0;
    std::uint8_t flags = 0;
    EbmlBytes frame;
};
EbmlBlock ebmlBlock(const EbmlBytes& file, const EbmlElement& block);

}  // namespace tarnwick::test
