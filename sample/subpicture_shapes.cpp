#include "sample/subpicture_shapes.h"

#include <algorithm>

namespace tarnwick::sample {

Bytes unitBytes(const PlacedSubpicture& unit) {
    Bytes bytes = subpictureUnit(unit.content);
    if (unit.damaged) {
        // The first control sequence's offset: past the end.
        const std::size_t at = unit.content.layout == UnitLayout::Hd ? 6 : 2;
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    unit.content.layout == UnitLayout::Hd ? 4 : 2, 0xFF);
    }
    return bytes;
}

std::vector<ScheduledPacket> scheduledPackets(const std::vector<WrittenUnit>& units,
                                              SubpictureShape shape) {
    // Units written with the same picture go into one run of packets
    // (pairs); each run starts where the units before it end.
    std::vector<TimedUnit> runs;
    std::vector<int> pictures;
    for (const WrittenUnit& written : units) {
        const Bytes bytes = unitBytes(written.unit);
        if (!pictures.empty() && pictures.back() == written.picture) {
            runs.back().bytes += bytes;
        } else {
            runs.push_back({bytes, written.unit.pts});
            pictures.push_back(written.picture);
        }
    }
    PtsPlacement placement = PtsPlacement::FirstPacket;
    std::size_t payload = kSubpicturePacketRoom;
    if (shape == SubpictureShape::EveryPacketPts) {
        placement = PtsPlacement::EveryPacket;
    } else if (shape == SubpictureShape::BackToBack) {
        placement = PtsPlacement::BackToBack;
    } else if (shape == SubpictureShape::PaddedPackets) {
        payload = 700;
    }
    // Where each run starts in the bytes of all of them.
    std::vector<std::size_t> starts;
    std::size_t size = 0;
    for (const TimedUnit& run : runs) {
        starts.push_back(size);
        size += run.bytes.size();
    }
    std::vector<ScheduledPacket> out;
    std::size_t at = 0;
    for (SubpicturePacket& packet : subpicturePackets(runs, placement, payload)) {
        const auto run = std::upper_bound(starts.begin(), starts.end(), at) - starts.begin() - 1;
        at += packet.payload.size();
        out.push_back({pictures[static_cast<std::size_t>(run)], std::move(packet),
                       shape == SubpictureShape::PaddedPackets});
    }
    return out;
}

}  // namespace tarnwick::sample
