/*
 * Cuts timed subpicture units into packet payloads, and patches program streams so that continuing
 * subpicture packets carry a PTS. subpicturePackets either cuts each unit from its own first
 * packet, or joins all units into one run and cuts it at fixed sizes. withRepeatedSubpicturePts
 * walks the packets of each 2048-byte pack and remembers the raw PTS bytes of each subpicture
 * substream. It lends them to later packets without a PTS, taking the room from the padding packet
 * that ends the pack, so the pack's size stays the same.
 */
#include "sample/subpicture_packets.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace tarnwick::sample {

std::vector<SubpicturePacket> subpicturePackets(const std::vector<TimedUnit>& units,
                                                PtsPlacement placement, std::size_t payloadSize) {
    std::vector<SubpicturePacket> packets;
    if (placement != PtsPlacement::BackToBack) {
        for (const TimedUnit& unit : units) {
            // Each unit restarts at a packet boundary, so its last packet may be short. For
            // example, 5000 bytes with payloadSize 2019 give packets of 2019, 2019 and 962 bytes.
            for (std::size_t at = 0; at < unit.bytes.size(); at += payloadSize) {
                const auto begin = unit.bytes.begin() + static_cast<std::ptrdiff_t>(at);
                const std::size_t take = std::min(payloadSize, unit.bytes.size() - at);
                const bool pts = at == 0 || placement == PtsPlacement::EveryPacket;
                packets.push_back({pts ? std::optional(unit.pts) : std::nullopt,
                                   Bytes(begin, begin + static_cast<std::ptrdiff_t>(take))});
            }
        }
        return packets;
    }
    // Where each unit starts in the run of all of them.
    Bytes all;
    std::vector<std::size_t> starts;
    for (const TimedUnit& unit : units) {
        starts.push_back(all.size());
        all += unit.bytes;
    }
    std::size_t next = 0;  // the next unit to start
    for (std::size_t at = 0; at < all.size(); at += payloadSize) {
        const std::size_t end = std::min(at + payloadSize, all.size());
        SubpicturePacket packet;
        // This packet claims every unit whose start lies before its end. The first unit claimed
        // sets the packet's PTS, and a packet in which no unit starts carries no PTS.
        for (bool first = true; next < units.size() && starts[next] < end; ++next, first = false) {
            if (first) {
                packet.pts = units[next].pts;
            } else if (units[next].pts != units[next - 1].pts) {
                throw std::invalid_argument(
                    "subpicturePackets: a second unit in a packet must share the first's PTS");
            }
        }
        packet.payload.assign(all.begin() + static_cast<std::ptrdiff_t>(at),
                              all.begin() + static_cast<std::ptrdiff_t>(end));
        packets.push_back(std::move(packet));
    }
    return packets;
}

Bytes withRepeatedSubpicturePts(const Bytes& programStream) {
    Bytes out = programStream;
    std::map<std::uint8_t, Bytes> lastPts;  // the 5 bytes, per substream
    for (std::size_t pack = 0; pack + kPackSize <= out.size(); pack += kPackSize) {
        const std::size_t end = pack + kPackSize;
        // The pack header is followed by as many stuffing bytes as the low 3 bits of byte 13 give.
        std::size_t at = pack + kPackHeaderSize + (out[pack + 13] & 0x07);
        while (at + 6 <= end && out[at] == 0 && out[at + 1] == 0 && out[at + 2] == 1) {
            const std::size_t next = at + 6 + (out[at + 4] << 8 | out[at + 5]);
            const bool hasPts = (out[at + 7] & 0x80) != 0;
            const std::size_t payload = at + 9 + out[at + 8];
            const std::uint8_t substream = out[at + 3] == 0xBD ? out[payload] : 0;
            // Only substreams 0x20-0x3F are subpicture streams. Packets of other streams read as
            // id 0 and are passed over.
            if ((substream & 0xE0) != 0x20) {
                at = next;
                continue;
            }
            const auto begin = out.begin() + static_cast<std::ptrdiff_t>(at + 9);
            if (hasPts) {
                lastPts[substream] = Bytes(begin, begin + 5);
                at = next;
                continue;
            }
            if (lastPts.count(substream) == 0) {
                at = next;
                continue;
            }
            // The padding packet behind, the pack's last, gives up 5 of its bytes.
            if (next + 6 > end || out[next + 3] != 0xBE ||
                (out[next + 4] << 8 | out[next + 5]) < 5 ||
                next + 6 + (out[next + 4] << 8 | out[next + 5]) != end) {
                throw std::invalid_argument(
                    "withRepeatedSubpicturePts: no padding packet behind a continuing packet");
            }
            const std::size_t padding = (out[next + 4] << 8 | out[next + 5]) - 5;
            // The new length is the old length plus the 5 inserted bytes. For example, length 2000
            // becomes 2005, and a header data length of 0 becomes 5.
            const std::size_t length = next - at - 6 + 5;
            out[at + 4] = static_cast<std::uint8_t>(length >> 8);
            out[at + 5] = static_cast<std::uint8_t>(length);
            out[at + 7] |= 0x80;
            out[at + 8] = static_cast<std::uint8_t>(out[at + 8] + 5);
            out.insert(begin, lastPts[substream].begin(), lastPts[substream].end());
            // The padding packet now starts 5 bytes later; its last 5 go.
            const std::size_t paddingAt = next + 5;
            out[paddingAt + 4] = static_cast<std::uint8_t>(padding >> 8);
            out[paddingAt + 5] = static_cast<std::uint8_t>(padding);
            // The insert pushed 5 bytes past the pack's end. Dropping them restores the 2048
            // bytes, and scanning resumes at the shifted padding packet.
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(end),
                      out.begin() + static_cast<std::ptrdiff_t>(end + 5));
            at = paddingAt;
        }
    }
    return out;
}

}  // namespace tarnwick::sample
