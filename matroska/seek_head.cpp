/*
 * Builds the SeekHead from (ID, segment offset) pairs and pads it with a Void to an exact byte
 * count, so it can overwrite its reserved room in place.
 */
#include "matroska/seek_head.h"

#include <array>
#include <stdexcept>

#include "matroska/element_ids.h"

namespace tarnwick::matroska {

Bytes seekHeadElement(std::span<const SeekEntry> entries, std::size_t room) {
    EbmlBuffer seeks;
    for (const SeekEntry& entry : entries) {
        EbmlBuffer seek;
        // The ID is written big-endian and only its last idLength() bytes are kept, because an
        // EBML ID's length is part of its coding.
        const std::array<std::uint8_t, 4> idBytes = {
            static_cast<std::uint8_t>(entry.id >> 24), static_cast<std::uint8_t>(entry.id >> 16),
            static_cast<std::uint8_t>(entry.id >> 8), static_cast<std::uint8_t>(entry.id)};
        const int length = idLength(entry.id);
        seek.putBinary(kSeekId, std::span(idBytes).last(static_cast<std::size_t>(length)));
        seek.putUnsigned(kSeekPosition, entry.position);
        seeks.putMaster(kSeek, seek);
    }
    EbmlBuffer element;
    element.putMaster(kSeekHead, seeks);
    // A Void takes two bytes at least: one byte left over would fit none.
    if (element.size() > room || room - element.size() == 1) {
        throw std::length_error("the SeekHead does not fit its room");
    }
    if (element.size() < room) {
        element.putVoid(room - element.size());
    }
    return element.bytes();
}

}  // namespace tarnwick::matroska
