#pragma once

#include <array>
#include <cstdint>

namespace tarnwick {

// Sampling rate in Hz by the 2-bit fscod of a Dolby Digital header.
inline constexpr std::array<std::int32_t, 4> kAudioSampleRates = {48000, 44100, 32000, 0};
// Nominal Dolby Digital bit rates in bit/s by frmsizecod / 2.
inline constexpr std::array<std::int32_t, 19> kAudioBitRates = {
    32000,  40000,  48000,  56000,  64000,  80000,  96000,  112000, 128000, 160000,
    192000, 224000, 256000, 320000, 384000, 448000, 512000, 576000, 640000};

}  // namespace tarnwick
