#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "subtitles/display_set.h"

namespace tarnwick::subtitles {

// The largest unit accepted. An HD picture of 1920 x 1080 pixels coded at
// the worst rate of its run coding (10 bits a pixel) takes about 2.6 MB;
// anything claiming more is damage, not a picture.
inline constexpr std::uint32_t kMaxUnitSize = 8 * 1024 * 1024;

// The most header bytes a unit has (the HD form).
inline constexpr std::size_t kLongestUnitHeader = 10;

// A subpicture unit's header: its form, its size and where its first
// control sequence starts. Needs the first 4 bytes (DVD form) or 10 (HD
// form: two zero bytes, then 32-bit size and offset).
struct UnitHeader {
    UnitForm form = UnitForm::Dvd;
    std::uint32_t size = 0;
    std::uint32_t firstSequence = 0;

    std::size_t headerSize() const { return form == UnitForm::Dvd ? 4 : 10; }
    // A control sequence's delay and the offset of the next one.
    std::size_t sequenceHeaderSize() const { return form == UnitForm::Dvd ? 4 : 6; }
};

// How many leading bytes readUnitHeader needs: 4 when they show the DVD
// form, 10 for the HD form (bytes 0 and 1 zero). At least 2 bytes must be
// given.
std::size_t unitHeaderSize(std::span<const std::uint8_t> start);
// Reads the header from the first unitHeaderSize() bytes; the values are
// not checked.
UnitHeader readUnitHeader(std::span<const std::uint8_t> start);

// Whether `start` can open a unit: a header whose size is at most the
// largest accepted and whose first control sequence lies inside the unit.
// False when fewer bytes than the header's are given.
bool canOpenUnit(std::span<const std::uint8_t> start);

// Whether the whole unit `unit` has its first control sequence where its
// header says: inside the unit, naming itself as the last one or a next one
// further on and inside too. Bytes that were never a unit rarely pass.
bool firstSequenceFits(std::span<const std::uint8_t> unit);

}  // namespace tarnwick::subtitles
