/*
 * Encodes subpicture units byte by byte. Each row is split into runs of equal pixels, written as
 * 2-bit or 8-bit run-length codes, one field of alternate rows at a time. Each spu command is its
 * code byte followed by its parameters. subpictureUnit computes every offset first, then writes
 * the header, the pixel data and the chained control sequences. The content-level overload codes
 * both fields, points the field-offset command at them, and adds a start sequence and an optional
 * stop sequence.
 */
#include "sample/subpicture_units.h"

#include <algorithm>
#include <stdexcept>

#include "base/bit_writer.h"

namespace tarnwick::sample {
namespace {

struct Run {
    int length;
    std::uint8_t value;
};

// Splits a row into maximal runs of equal value, from left to right. For example, 0 0 1 1 1 gives
// runs {2, 0} and {3, 1}.
std::vector<Run> runsOfRow(const IndexPicture& picture, int row) {
    std::vector<Run> runs;
    for (int x = 0; x < picture.width;) {
        const std::uint8_t value = picture.at(x, row);
        int end = x + 1;
        while (end < picture.width && picture.at(end, row) == value) {
            ++end;
        }
        runs.push_back({end - x, value});
        x = end;
    }
    return runs;
}

// One 2-bit run of 1-255 pixels: the shortest code that holds it.
void putTwoBitRun(BitWriter& w, int length, std::uint8_t value) {
    // Each longer form starts with more zero bits, which is how the forms are told apart. For
    // example, length 20 writes 0000, then 010100, then the value.
    if (length < 4) {
        w.putBits(2, static_cast<std::uint32_t>(length));  // run 1-3
    } else if (length < 16) {
        w.putBits(2, 0);                                   // longer code
        w.putBits(4, static_cast<std::uint32_t>(length));  // run 4-15
    } else if (length < 64) {
        w.putBits(4, 0);                                   // longer code
        w.putBits(6, static_cast<std::uint32_t>(length));  // run 16-63
    } else {
        w.putBits(6, 0);                                   // longer code
        w.putBits(8, static_cast<std::uint32_t>(length));  // run 64-255
    }
    w.putBits(2, value);  // pixel value
}

// One 8-bit run of 1-136 pixels, or of the rest of the row.
void putEightBitRun(BitWriter& w, int length, std::uint8_t value, bool restOfRow) {
    // A single pixel is just the two flag bits and the colour. For example, a run of 5 pixels of
    // value 7 writes 1, 1, 00000111, 0, 011.
    w.putBit(length > 1 || restOfRow);  // a run length follows
    w.putBit(value > 3);                // 8-bit colour (else 2-bit)
    w.putBits(value > 3 ? 8 : 2, value);
    if (restOfRow) {
        w.putBits(1, 1);  // long run
        w.putBits(7, 0);  // 0: to the end of the row
    } else if (length > 9) {
        w.putBits(1, 1);                                       // long run
        w.putBits(7, static_cast<std::uint32_t>(length - 9));  // 10-136 pixels
    } else if (length > 1) {
        w.putBits(1, 0);                                       // short run
        w.putBits(3, static_cast<std::uint32_t>(length - 2));  // 2-9 pixels
    }
}

void putOffset(BitWriter& w, UnitLayout layout, std::uint32_t value) {
    w.putBits(layout == UnitLayout::Dvd ? 16 : 32, value);
}

// The code byte plus four 12-bit coordinates make 7 bytes.
Bytes areaCommand(std::uint8_t code, int x1, int x2, int y1, int y2) {
    BitWriter w;
    w.putBits(8, code);
    w.putBits(12, static_cast<std::uint32_t>(x1));  // first column
    w.putBits(12, static_cast<std::uint32_t>(x2));  // last column
    w.putBits(12, static_cast<std::uint32_t>(y1));  // first row
    w.putBits(12, static_cast<std::uint32_t>(y2));  // last row
    return w.bytes();
}

// The nibbles go from pixel value 3 down to 0, so ofValue[3] lands in the high nibble of the first
// parameter byte.
Bytes nibbles(std::uint8_t code, const std::array<std::uint8_t, 4>& ofValue) {
    BitWriter w;
    w.putBits(8, code);
    w.putBits(4, ofValue[3]);  // emphasis 2 (pixel value 3)
    w.putBits(4, ofValue[2]);  // emphasis 1 (pixel value 2)
    w.putBits(4, ofValue[1]);  // pattern (pixel value 1)
    w.putBits(4, ofValue[0]);  // background (pixel value 0)
    return w.bytes();
}

}  // namespace

Bytes twoBitField(const IndexPicture& picture, int firstRow) {
    BitWriter w;
    for (int row = firstRow; row < picture.height; row += 2) {
        const auto runs = runsOfRow(picture, row);
        for (std::size_t n = 0; n < runs.size(); ++n) {
            int length = runs[n].length;
            // A value above 3 has no 2-bit code, so the run is refused before any of its bits are
            // written.
            if (runs[n].value > 3) {
                throw std::invalid_argument("twoBitField: pixel value above 3");
            }
            // A final run longer than 255 becomes one rest-of-row code, while other long runs are
            // split into 255-pixel pieces. For example, a final run of 600 is one code, but a run
            // of 600 with another run after it becomes 255, 255, 90.
            if (n + 1 == runs.size() && length > 255) {
                w.putBits(14, 0);  // run 0: to the end of the row
                w.putBits(2, runs[n].value);
                break;
            }
            for (; length > 255; length -= 255) {
                putTwoBitRun(w, 255, runs[n].value);
            }
            putTwoBitRun(w, length, runs[n].value);
        }
        w.alignWithZeros();  // every row starts on a byte
    }
    return w.bytes();
}

Bytes eightBitField(const IndexPicture& picture, int firstRow) {
    BitWriter w;
    for (int row = firstRow; row < picture.height; row += 2) {
        const auto runs = runsOfRow(picture, row);
        for (std::size_t n = 0; n < runs.size(); ++n) {
            int length = runs[n].length;
            // Runs split at 136, the most the 7-bit long form holds (127 + 9). For example, a
            // middle run of 300 becomes 136, 136, 28.
            if (n + 1 == runs.size() && length > 136) {
                putEightBitRun(w, length, runs[n].value, true);
                break;
            }
            for (; length > 136; length -= 136) {
                putEightBitRun(w, 136, runs[n].value, false);
            }
            putEightBitRun(w, length, runs[n].value, false);
        }
        w.alignWithZeros();  // every row starts on a byte
    }
    return w.bytes();
}

namespace spu {
Bytes forcedStart() {
    return {0x00};
}
Bytes start() {
    return {0x01};
}
Bytes stop() {
    return {0x02};
}
Bytes colours(const std::array<std::uint8_t, 4>& entryOfValue) {
    return nibbles(0x03, entryOfValue);
}
Bytes contrast(const std::array<std::uint8_t, 4>& contrastOfValue) {
    return nibbles(0x04, contrastOfValue);
}
Bytes area(int x1, int x2, int y1, int y2) {
    return areaCommand(0x05, x1, x2, y1, y2);
}
Bytes hdArea(int x1, int x2, int y1, int y2) {
    return areaCommand(0x85, x1, x2, y1, y2);
}
Bytes fieldOffsets(std::uint16_t top, std::uint16_t bottom) {
    BitWriter w;
    w.putBits(8, 0x06);
    w.putBits(16, top);     // top field: rows 0, 2, 4, ...
    w.putBits(16, bottom);  // bottom field: rows 1, 3, 5, ...
    return w.bytes();
}
Bytes hdFieldOffsets(std::uint32_t top, std::uint32_t bottom) {
    BitWriter w;
    w.putBits(8, 0x86);
    w.putBits(32, top);     // top field: rows 0, 2, 4, ...
    w.putBits(32, bottom);  // bottom field: rows 1, 3, 5, ...
    return w.bytes();
}
// Each colour is written as Y, Cr, Cb, not in the struct's Y, Cb, Cr order, so the command is 769
// bytes.
Bytes hdPalette(const std::vector<YCbCr>& colours) {
    if (colours.size() != 256) {
        throw std::invalid_argument("hdPalette: 256 colours");
    }
    BitWriter w;
    w.putBits(8, 0x83);
    for (const YCbCr& colour : colours) {
        w.putBits(8, colour.y);   // Y
        w.putBits(8, colour.cr);  // Cr
        w.putBits(8, colour.cb);  // Cb
    }
    return w.bytes();
}
Bytes hdTransparency(const std::vector<std::uint8_t>& transparency) {
    if (transparency.size() != 256) {
        throw std::invalid_argument("hdTransparency: 256 values");
    }
    Bytes out = {0x84};
    return out + transparency;
}
Bytes colourChanges(const Bytes& data) {
    BitWriter w;
    w.putBits(8, 0x07);
    // The length counts its own 2 bytes and the data but not the 0x07 code. For example, 10 bytes
    // of data give 12.
    w.putBits(16, static_cast<std::uint32_t>(data.size() + 2));  // length, itself included
    return w.bytes() + data;
}
Bytes end() {
    return {0xFF};
}
}  // namespace spu

std::size_t pixelDataOffset(UnitLayout layout) {
    // A DVD header is two 16-bit offsets (4 bytes). An HD header is a 16-bit zero plus two 32-bit
    // offsets (10 bytes).
    return layout == UnitLayout::Dvd ? 4 : 10;
}

Bytes subpictureUnit(UnitLayout layout, const Bytes& pixelData,
                     const std::vector<ControlSequence>& sequences) {
    // This first pass places every sequence, because each next pointer and the unit size are
    // needed before writing. A sequence takes the delay (2 bytes), the next offset (2 or 4), its
    // commands and the end byte. For example, in a DVD unit with 100 bytes of pixels and one
    // 20-byte sequence, the sequence sits at 104 and the unit size is 129.
    const std::size_t offsetBytes = layout == UnitLayout::Dvd ? 2 : 4;
    const std::size_t firstSequence = pixelDataOffset(layout) + pixelData.size();
    std::vector<std::size_t> at;
    std::size_t size = firstSequence;
    for (const ControlSequence& sequence : sequences) {
        at.push_back(size);
        size += 2 + offsetBytes + sequence.commands.size() + 1;
    }
    BitWriter w;
    if (layout == UnitLayout::Hd) {
        w.putBits(16, 0);  // zero: the HD form
    }
    putOffset(w, layout, static_cast<std::uint32_t>(size));           // size of the unit
    putOffset(w, layout, static_cast<std::uint32_t>(firstSequence));  // first control sequence
    Bytes unit = w.bytes() + pixelData;
    for (std::size_t n = 0; n < sequences.size(); ++n) {
        // Unless next is given, a sequence points at the one after it, and the last sequence
        // points at itself, which ends the chain.
        const std::size_t following = n + 1 < sequences.size() ? at[n + 1] : at[n];
        BitWriter s;
        s.putBits(16, sequences[n].delay);  // delay
        putOffset(s, layout, sequences[n].next.value_or(static_cast<std::uint32_t>(following)));
        unit += s.bytes() + sequences[n].commands + spu::end();
    }
    return unit;
}

Bytes subpictureUnit(const SubpictureContent& content) {
    const bool hd = content.layout == UnitLayout::Hd;
    const IndexPicture& picture = content.picture;
    // The top field is coded from row 0 and the bottom from row 1. They are stored back to back,
    // so the bottom field's offset is the top's offset plus the top's coded size.
    const Bytes top = hd ? eightBitField(picture, 0) : twoBitField(picture, 0);
    const Bytes bottom = hd ? eightBitField(picture, 1) : twoBitField(picture, 1);
    const auto topAt = static_cast<std::uint32_t>(pixelDataOffset(content.layout));
    const auto bottomAt = static_cast<std::uint32_t>(topAt + top.size());
    // The area's corners are inclusive, so a 480-wide picture at x = 720 spans columns 720-1199.
    const int x2 = content.x + picture.width - 1;
    const int y2 = content.y + picture.height - 1;

    Bytes commands;
    if (hd) {
        commands += spu::hdPalette(content.palette);
        commands += spu::hdTransparency(content.transparency);
        commands += spu::hdArea(content.x, x2, content.y, y2);
        commands += spu::hdFieldOffsets(topAt, bottomAt);
    } else {
        commands += spu::colours(content.colours);
        commands += spu::contrast(content.contrast);
        commands += spu::area(content.x, x2, content.y, y2);
        commands += spu::fieldOffsets(static_cast<std::uint16_t>(topAt),
                                      static_cast<std::uint16_t>(bottomAt));
    }
    commands += content.forced ? spu::forcedStart() : spu::start();
    // The first sequence runs at startDelay and the stop sequence, if there is one, at stopDelay.
    // Both are counted from the unit's PTS in steps of 1024 ticks.
    std::vector<ControlSequence> sequences = {{content.startDelay, commands, {}}};
    if (content.stopDelay) {
        sequences.push_back({*content.stopDelay, spu::stop(), {}});
    }
    return subpictureUnit(content.layout, top + bottom, sequences);
}

}  // namespace tarnwick::sample
