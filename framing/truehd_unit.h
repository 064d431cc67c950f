#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tarnwick::framing {

// What the major sync of a TrueHD (F8 72 6F BA) or MLP (F8 72 6F BB) access
// unit says about the stream.
struct MajorSync {
    bool trueHd = true;
    int sampleRate = 0;
    int samples = 0;  // per access unit: 40 at 44.1 and 48 kHz, more at higher rates
    int channels = 0;
    int substreams = 0;
    std::size_t size = 0;  // bytes of the major sync, from its sync word
};

// The access unit's length from its first two bytes (a check nibble and 12
// bits of 16-bit words).
std::size_t accessUnitLength(std::span<const std::uint8_t> unit);

// Whether the unit (at least 8 bytes) has a major sync after its 4-byte head.
bool hasMajorSync(std::span<const std::uint8_t> unit);

// The major sync of the unit; nullopt when it is cut short or names a
// reserved rate or no substream.
std::optional<MajorSync> readMajorSync(std::span<const std::uint8_t> unit);

// Whether the unit's head and substream directory (after the major sync,
// `majorSyncSize` bytes, when there is one) pass the parity check: their
// bytes XORed, the two nibbles of that XORed, give 0xF. nullopt when the
// bytes end before the directory does.
std::optional<bool> parityHolds(std::span<const std::uint8_t> unit, std::size_t majorSyncSize,
                                int substreams);

}  // namespace tarnwick::framing
