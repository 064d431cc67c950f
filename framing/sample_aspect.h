/*
 * Lists the sample aspect ratios that VC-1 and H.264 name by the same index codes, with entry 0 as
 * the 0 : 0 that names none, so a parsed code can index the table directly.
 */
#pragma once

#include <array>
#include <cstdint>

namespace tarnwick::framing {

// A sample's aspect ratio (width : height); 0 : 0 names none.
struct SampleAspect {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The sample aspect ratios that VC-1's ASPECT_RATIO (1 to 13) and H.264's
// aspect_ratio_idc (1 to 16) name by the same numbers; VC-1 stops at 13.
inline constexpr std::array<SampleAspect, 17> kSampleAspects = {{{0, 0},
                                                                 {1, 1},
                                                                 {12, 11},
                                                                 {10, 11},
                                                                 {16, 11},
                                                                 {40, 33},
                                                                 {24, 11},
                                                                 {20, 11},
                                                                 {32, 11},
                                                                 {80, 33},
                                                                 {18, 11},
                                                                 {15, 11},
                                                                 {64, 33},
                                                                 {160, 99},
                                                                 {4, 3},
                                                                 {3, 2},
                                                                 {2, 1}}};
// Bounds VC-1 lookups to indices 0 to 13, so 160 : 99 is the last ratio VC-1 can name; entries 14
// to 16 (4 : 3, 3 : 2, 2 : 1) are reached only by H.264 codes.
inline constexpr std::size_t kVc1SampleAspects = 14;

}  // namespace tarnwick::framing
