#pragma once

// Subpicture units as a disc carries them, built field by field: the unit
// header, the run-length coded rows of the two fields, and the chain of
// control sequences with their commands. Both forms: DVD-style units
// (16-bit size and offsets, 2-bit pixels) and HD units (32-bit size and
// offsets, 8-bit pixels, the palette and transparency commands).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sample/evo_builder.h"

namespace tarnwick::sample {

// A picture of palette indexes, row by row.
struct IndexPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    std::uint8_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// One colour in video range, as the HD palette command stores it.
struct YCbCr {
    std::uint8_t y = 16;
    std::uint8_t cb = 128;
    std::uint8_t cr = 128;
};

// The rows firstRow, firstRow + 2, ... of a picture in the 2-bit codes of
// DVD-style units (values 0-3), or in the 8-bit codes of HD units.
Bytes twoBitField(const IndexPicture& picture, int firstRow);
Bytes eightBitField(const IndexPicture& picture, int firstRow);

// The commands of a control sequence, each with its parameters.
namespace spu {
Bytes forcedStart();
Bytes start();
Bytes stop();
// The palette entry (0-15) for each pixel value 0-3.
Bytes colours(const std::array<std::uint8_t, 4>& entryOfValue);
// The contrast (0 transparent - 15 opaque) for each pixel value 0-3.
Bytes contrast(const std::array<std::uint8_t, 4>& contrastOfValue);
// The display area, corners included; hdArea also marks 8-bit pixels.
Bytes area(int x1, int x2, int y1, int y2);
Bytes hdArea(int x1, int x2, int y1, int y2);
// Where the two fields' coded rows start, from the start of the unit.
Bytes fieldOffsets(std::uint16_t top, std::uint16_t bottom);
Bytes hdFieldOffsets(std::uint32_t top, std::uint32_t bottom);
Bytes hdPalette(const std::vector<YCbCr>& colours);  // 256 colours
// Transparency of each of the 256 colours: 0 opaque, 255 transparent.
Bytes hdTransparency(const std::vector<std::uint8_t>& transparency);
// Colour changes within the picture: its own length counts itself.
Bytes colourChanges(const Bytes& data);
Bytes end();
}  // namespace spu

struct ControlSequence {
    std::uint16_t delay = 0;  // in units of 1024 ticks of 90 kHz
    Bytes commands;           // the end command is added
    // Where the chain goes next; by default the next sequence (the last
    // one: itself).
    std::optional<std::uint32_t> next;
};

enum class UnitLayout { Dvd, Hd };

// A unit: header, pixel data as given, the control sequences.
Bytes subpictureUnit(UnitLayout layout, const Bytes& pixelData,
                     const std::vector<ControlSequence>& sequences);
// The offset at which pixel data begins (after the header).
std::size_t pixelDataOffset(UnitLayout layout);

// A unit that shows one picture from its PTS plus startDelay to its PTS plus
// stopDelay (no stop command when there is none).
struct SubpictureContent {
    UnitLayout layout = UnitLayout::Dvd;
    int x = 0;
    int y = 0;
    IndexPicture picture;
    std::uint16_t startDelay = 0;
    std::optional<std::uint16_t> stopDelay;
    bool forced = false;
    // DVD-style units.
    std::array<std::uint8_t, 4> colours = {0, 1, 2, 3};
    std::array<std::uint8_t, 4> contrast = {0, 15, 15, 15};
    // HD units: 256 entries each.
    std::vector<YCbCr> palette;
    std::vector<std::uint8_t> transparency;
};

Bytes subpictureUnit(const SubpictureContent& content);

}  // namespace tarnwick::sample
