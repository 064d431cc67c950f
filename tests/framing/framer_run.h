#pragma once

// Runs a framer over hand-made packets as the demux pass hands them over,
// and keeps what it gives back.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framing/framers.h"
#include "sample/evo_builder.h"

namespace tarnwick::framing::test {

using sample::Bytes;

struct TestPacket {
    std::optional<std::uint32_t> pts;
    Bytes payload;
    Bytes substreamHeader;
};

struct FramedBlock {
    Bytes bytes;
    std::int64_t timeNs = 0;
    std::int64_t durationNs = 0;
    bool keyFrame = false;
};

struct FramerOutput {
    std::vector<FramedBlock> blocks;
    std::vector<std::string> warnings;
    std::optional<matroska::TrackSettings> track;
};

// Feeds the packets, each payload in pieces of `pieceBytes` (the last one of
// a packet shorter), and finishes the stream.
FramerOutput runFramer(const StreamCoding& coding, const std::vector<TestPacket>& packets,
                       std::size_t pieceBytes);

// Which packets carry a time stamp: the stamp of the first frame that starts
// in the packet (none when no frame starts in it).
enum class Stamps : std::uint8_t { EveryPacket, FirstPacketOnly };

// A stream of frames that start at `starts` (offsets into `stream`, in
// order) at `times` (90 kHz), cut into packets of `packetBytes`.
std::vector<TestPacket> packetize(const Bytes& stream, std::size_t packetBytes,
                                  const std::vector<std::size_t>& starts,
                                  const std::vector<std::uint32_t>& times, Stamps stamps,
                                  const Bytes& substreamHeader = {});

// 90 kHz ticks to ns, as the stream's clock counts them.
std::int64_t ticksNs(std::int64_t ticks);

}  // namespace tarnwick::framing::test
