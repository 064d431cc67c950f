#pragma once

// Feeds a video framer packets cut into pieces and keeps what comes out.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framing/framer.h"

namespace tarnwick::framing::test {

using Bytes = std::vector<std::uint8_t>;

struct VideoPacket {
    std::optional<std::uint32_t> pts;
    Bytes payload;
};

struct KeptFrame {
    Bytes bytes;
    std::int64_t timeNs = 0;
    bool keyFrame = false;
};

struct VideoOutput {
    std::vector<KeptFrame> frames;
    std::vector<std::string> warnings;
};

// A sink pair that keeps frames and warnings in `output`.
inline Framer::FrameSink keepFrames(VideoOutput& output) {
    return [&output](const Frame& frame) {
        output.frames.push_back(
            {Bytes(frame.bytes.begin(), frame.bytes.end()), frame.timeNs, frame.keyFrame});
    };
}
inline Framer::WarningSink keepWarnings(VideoOutput& output) {
    return [&output](const std::string& text) { output.warnings.push_back(text); };
}

// Each packet's payload in pieces of `pieceSize` bytes, then finish().
inline void feed(Framer& framer, const std::vector<VideoPacket>& packets, std::size_t pieceSize) {
    for (const VideoPacket& packet : packets) {
        framer.startPacket(packet.pts, {});
        for (std::size_t at = 0; at < packet.payload.size(); at += pieceSize) {
            const std::size_t size = std::min(pieceSize, packet.payload.size() - at);
            framer.addPayload(std::span<const std::uint8_t>(packet.payload).subspan(at, size));
        }
    }
    framer.finish();
}

// The whole stream cut into packets of `packetSize` bytes, the first one
// with `pts`.
inline std::vector<VideoPacket> cutIntoPackets(const Bytes& stream, std::size_t packetSize,
                                               std::uint32_t pts) {
    std::vector<VideoPacket> packets;
    for (std::size_t at = 0; at < stream.size(); at += packetSize) {
        const std::size_t size = std::min(packetSize, stream.size() - at);
        packets.push_back({packets.empty() ? std::optional<std::uint32_t>(pts) : std::nullopt,
                           Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                                 stream.begin() + static_cast<std::ptrdiff_t>(at + size))});
    }
    return packets;
}

inline Bytes joined(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The stream with a few bytes overwritten (start code bytes among them)
// and cut short, differently for each seed: damage to survive.
inline Bytes damaged(const Bytes& stream, std::uint32_t seed) {
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    Bytes out = stream;
    for (int n = 0; n < 8; ++n) {
        const std::uint32_t choice = next();
        out[next() % out.size()] = static_cast<std::uint8_t>(choice % 3 == 0   ? 0
                                                             : choice % 3 == 1 ? 1
                                                                               : choice >> 4);
    }
    out.resize(out.size() - next() % (out.size() / 4));
    return out;
}

// 90 kHz ticks in ns, as the stream's clock counts them.
inline std::int64_t ticksInNs(std::int64_t ticks) {
    return (ticks * 100000 + 4) / 9;
}

}  // namespace tarnwick::framing::test
