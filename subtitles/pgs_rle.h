#pragma once

#include <cstdint>
#include <vector>

#include "subtitles/display_set.h"

namespace tarnwick::subtitles {

// Codes a bitmap with the run-length coding of PGS objects, row by row:
//   CC                      one pixel of colour CC (not 0)
//   00 0L                   L pixels (1-63) of colour 0
//   00 4L LL                L pixels (64-16383) of colour 0
//   00 8L CC                L pixels (3-63) of colour CC
//   00 CL LL CC             L pixels (64-16383) of colour CC
//   00 00                   end of the row
// (L in the low 6 or 14 bits.) A run of two pixels of a colour other than 0
// is written as two single pixels, which is as short.
std::vector<std::uint8_t> encodePgsRle(const IndexedBitmap& bitmap);

}  // namespace tarnwick::subtitles
