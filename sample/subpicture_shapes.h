#pragma once

// The ways a sample's subpicture stream may be carried: the shapes that the
// format allows and that discs and muxers write.

#include <array>
#include <cstdint>
#include <vector>

#include "sample/subpicture_packets.h"
#include "sample/subpicture_units.h"

namespace tarnwick::sample {

enum class SubpictureShape {
    // Each unit from a packet of its own on, its PTS on the first (discs,
    // ffmpeg).
    FirstPacketPts,
    // Every packet of a unit repeats its PTS.
    EveryPacketPts,
    // Packets of 700 bytes, each followed by a pack of padding.
    PaddedPackets,
    // The units one after another, cut where a pack is full: each one
    // starts in the middle of a packet, which carries its PTS.
    BackToBack,
    // Units of a quarter of the picture, two to a packet at the first one's
    // PTS; the second is shown by its delays as late as it would be.
    Pairs,
    // No unit in the feature's first file.
    StartsLate,
    // Every unit's first control sequence lies past its end.
    DamagedOnly,
};

// One shape for each of the sample's three subpicture streams.
using SubpictureShapes = std::array<SubpictureShape, 3>;

// A subpicture unit of the sample as it was put in.
struct PlacedSubpicture {
    int stream = 0;         // 0-2: substream 0x20 + stream
    std::uint64_t pts = 0;  // its time stamp, 90 kHz
    SubpictureContent content;
    bool damaged = false;  // shows nothing
};

// The unit's bytes, damaged where it says so.
Bytes unitBytes(const PlacedSubpicture& unit);

// A unit and the feature picture that it is written with.
struct WrittenUnit {
    int picture = 0;
    PlacedSubpicture unit;
};

// A packet and the picture it is written with (that of the unit it starts
// in), and whether a pack of padding follows it.
struct ScheduledPacket {
    int picture = 0;
    SubpicturePacket packet;
    bool paddingPackAfter = false;
};

// The packets that carry one stream's units of one file in `shape`
// (StartsLate and DamagedOnly cut them as FirstPacketPts does).
std::vector<ScheduledPacket> scheduledPackets(const std::vector<WrittenUnit>& units,
                                              SubpictureShape shape);

}  // namespace tarnwick::sample
