/*
 * Drives a framer the way the demux pass would: runFramer builds it with makeFramer, records every
 * frame and warning its callbacks report into a FramerOutput, and feeds each packet's payload in
 * fixed-size pieces before finishing. packetize turns a flat stream plus frame offsets and 90 kHz
 * times into such packets.
 */
#include "tests/framing/framer_run.h"

#include <algorithm>

#include "framing/stream_clock.h"

namespace tarnwick::framing::test {

FramerOutput runFramer(const StreamCoding& coding, const std::vector<TestPacket>& packets,
                       std::size_t pieceBytes) {
    FramerOutput output;
    // Declared before makeFramer so the frame callback can capture it and ask for track(); frames
    // only come out during the calls below, after it is assigned.
    std::unique_ptr<Framer> framer;
    framer = makeFramer(
        coding,
        [&output, &framer](const Frame& frame) {
            output.blocks.push_back({Bytes(frame.bytes.begin(), frame.bytes.end()), frame.timeNs,
                                     frame.durationNs, frame.keyFrame});
            // The track is known by the time the first frame goes out.
            if (!output.track) {
                output.track = framer->track();
            }
        },
        [&output](const std::string& warning) { output.warnings.push_back(warning); });
    // With no framer from makeFramer the output stays empty.
    if (!framer) {
        return output;
    }
    for (const TestPacket& packet : packets) {
        framer->startPacket(packet.pts, packet.substreamHeader);
        // A 1000-byte payload with pieceBytes 700 goes in as 700 then 300 bytes; an empty payload
        // adds nothing after startPacket.
        for (std::size_t at = 0; at < packet.payload.size(); at += pieceBytes) {
            const std::size_t size = std::min(pieceBytes, packet.payload.size() - at);
            framer->addPayload(std::span(packet.payload).subspan(at, size));
        }
    }
    framer->finish();
    // A stream that gave no frame still reports whatever track the framer found.
    if (!output.track) {
        output.track = framer->track();
    }
    return output;
}

std::vector<TestPacket> packetize(const Bytes& stream, std::size_t packetBytes,
                                  const std::vector<std::size_t>& starts,
                                  const std::vector<std::uint32_t>& times, Stamps stamps,
                                  const Bytes& substreamHeader) {
    std::vector<TestPacket> packets;
    std::size_t next = 0;  // the first frame not yet started
    for (std::size_t at = 0; at < stream.size(); at += packetBytes) {
        const std::size_t end = std::min(stream.size(), at + packetBytes);
        TestPacket packet;
        packet.payload.assign(stream.begin() + static_cast<std::ptrdiff_t>(at),
                              stream.begin() + static_cast<std::ptrdiff_t>(end));
        packet.substreamHeader = substreamHeader;
        // Skips frames that start before this packet, so next is the first frame starting at or
        // after at.
        while (next < starts.size() && starts[next] < at) {
            ++next;
        }
        // With 500-byte packets, starts {0, 530} and EveryPacket, the packet at 500 takes
        // times[1]. With FirstPacketOnly only the first packet may be stamped, and not at all if
        // no frame starts in it.
        if (next < starts.size() && starts[next] < end &&
            (stamps == Stamps::EveryPacket || packets.empty())) {
            packet.pts = times[next];
        }
        packets.push_back(std::move(packet));
    }
    return packets;
}

std::int64_t ticksNs(std::int64_t ticks) {
    return StreamClock::ticksToNs(ticks);
}

}  // namespace tarnwick::framing::test
