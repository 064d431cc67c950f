#pragma once

#include <array>

#include "subtitles/display_set.h"

namespace tarnwick::subtitles {

// The 16 colours that the colour command of a 2-bit unit picks from. The
// stream does not carry them (a disc keeps them in its navigation data), so
// whoever knows them passes them in; the alpha of these entries is not used,
// the contrast command sets it.
using DvdPalette = std::array<PaletteEntry, 16>;

// Used when the real colours are unknown: a grey ramp from black (entry 0)
// to white (entry 15), entry n being the grey of RGB level 17 * n (0x00,
// 0x11, ... 0xFF) in video range: Y = 16 + 219 * n / 15, rounded. Every
// entry differs from the others in brightness, so text, outline and
// background stay apart whichever entries a disc uses for them.
inline constexpr DvdPalette kDefaultDvdPalette = {{
    {16, 128, 128, 255},
    {31, 128, 128, 255},
    {45, 128, 128, 255},
    {60, 128, 128, 255},
    {74, 128, 128, 255},
    {89, 128, 128, 255},
    {104, 128, 128, 255},
    {118, 128, 128, 255},
    {133, 128, 128, 255},
    {147, 128, 128, 255},
    {162, 128, 128, 255},
    {177, 128, 128, 255},
    {191, 128, 128, 255},
    {206, 128, 128, 255},
    {220, 128, 128, 255},
    {235, 128, 128, 255},
}};

}  // namespace tarnwick::subtitles
