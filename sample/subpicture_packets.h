#pragma once

// Subpicture units cut into the packets that carry them, in the shapes that
// discs and muxers write: each unit from the start of a packet with its PTS
// on the first packet (discs, ffmpeg) or on every one, or the units one
// after another, cut wherever a packet is full (a unit starting mid-packet,
// two units in one packet).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "sample/evo_builder.h"

namespace tarnwick::sample {

// A unit and the PTS it is shown at (33 bits).
struct TimedUnit {
    Bytes bytes;
    std::uint64_t pts = 0;
};

// One subpicture packet: its payload after the substream id and the PTS
// that its header carries.
struct SubpicturePacket {
    std::optional<std::uint64_t> pts;
    Bytes payload;
};

enum class PtsPlacement {
    // Each unit starts a packet and has its PTS on the first one.
    FirstPacket,
    // Each unit starts a packet and every packet of it repeats its PTS.
    EveryPacket,
    // The units one after another, cut where a packet is full; a packet
    // carries the PTS of the first unit that starts in it, so a second unit
    // that starts in the same packet must share it.
    BackToBack,
};

// The packets, each of at most `payloadSize` bytes. Throws
// std::invalid_argument when a unit's PTS cannot be carried.
std::vector<SubpicturePacket> subpicturePackets(const std::vector<TimedUnit>& units,
                                                PtsPlacement placement, std::size_t payloadSize);

// The most payload that a subpicture packet with a PTS holds in one pack.
inline constexpr std::size_t kSubpicturePacketRoom = 2019;

// A program stream of 2048-byte packs with every subpicture packet that
// continues a unit (one without a PTS after one with) given the PTS of the
// packet before it, the 5 bytes taken from the padding packet behind it, as
// muxers that repeat a unit's PTS on every packet write it. Nothing else
// changes. Throws std::invalid_argument when such a packet has no padding
// packet behind it.
Bytes withRepeatedSubpicturePts(const Bytes& programStream);

}  // namespace tarnwick::sample
