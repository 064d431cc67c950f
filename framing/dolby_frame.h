#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tarnwick::framing {

// The header of a Dolby Digital (AC-3) or Dolby Digital Plus (E-AC-3) sync
// frame: sync word 0B 77, then either syntax, which the bsid (5 bits at the
// same place in both) tells apart: up to 10 AC-3, 11 to 16 E-AC-3.
struct DolbyFrame {
    bool enhanced = false;   // E-AC-3 syntax
    bool dependent = false;  // an E-AC-3 dependent substream (strmtyp 1)
    int substreamId = 0;     // E-AC-3 substreamid
    std::size_t size = 0;    // bytes, sync word included
    int sampleRate = 0;
    int samples = 0;  // per frame: 1536 for AC-3, 256 per audio block for E-AC-3
    // The loudspeaker locations it carries, in the bit order of the E-AC-3
    // channel map (0x8000 left ... 0x0001 LFE): the channel map when a
    // dependent frame gives one, else its coding mode and LFE flag.
    std::uint16_t locations = 0;
};

// Enough bytes for every header field that DolbyFrame needs.
inline constexpr std::size_t kDolbyHeaderBytes = 16;

// The frame whose header starts `bytes` (at least kDolbyHeaderBytes of
// them); nullopt when they hold no sync word or a header no frame can have
// (a reserved rate, size code or stream type).
std::optional<DolbyFrame> readDolbyFrame(std::span<const std::uint8_t> bytes);

// How many channels the locations make (a pair bit counts two).
int channelCount(std::uint16_t locations);

}  // namespace tarnwick::framing
