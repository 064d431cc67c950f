#pragma once

#include <cstdint>
#include <span>

#include "subtitles/display_set.h"

namespace tarnwick::subtitles {

// How a unit codes its pixels: 2 bits each in runs of 4 to 16-bit codes, or
// 8 bits each (HD form) in runs with a 2- or 8-bit colour.
enum class PixelDepth : std::uint8_t { TwoBit, EightBit };

// Decodes one field of an interlaced subpicture `width` pixels wide and
// `height` rows high: the rows firstRow, firstRow + 2, ... from the coded
// rows that start at the beginning of `coded`. Every row starts on a byte.
// The pixels go into `bitmap` as far as it holds them (a picture cut to the
// frame is smaller; rows below it are not read), or nowhere when it is null
// (every row is read, to check the coding). Returns false when the rows run
// past the end of `coded`; the bitmap is then incomplete.
bool decodeSubpictureField(std::span<const std::uint8_t> coded, PixelDepth depth, int firstRow,
                           int width, int height, IndexedBitmap* bitmap);

}  // namespace tarnwick::subtitles
