#pragma once

#include <cstdint>

#include "engine/stream_code.h"

namespace tarnwick {

// What the current packet's payload is. The values are those the engine has
// always used; 7 is not taken.
enum class PayloadKind : std::uint8_t {
    Video = 0,
    Audio = 1,
    Ignored = 2,
    Skipped = 3,
    MpegAudio = 4,
    PrivateStream1 = 5,
    Subpicture = 6,
    None = 8,
};

// The part of one packet's payload that lies in the current read block, with
// the parser's registers at the moment it is handed over.
struct PayloadChunk {
    std::int32_t offset = 0;  // index into the block
    std::int32_t length = 0;  // always at least 1
    PayloadKind kind = PayloadKind::None;
    VideoCoding videoCoding = VideoCoding::Mpeg2;
    AudioCoding audioCoding = AudioCoding::DolbyDigital;
    std::int32_t videoSlot = -1;  // -1: a video payload that no stream id extension named
    std::int32_t audioSlot = -1;
    std::int32_t subpictureSlot = -1;
    std::uint32_t currentPts = 0;
    std::uint32_t videoPts = 0;
    std::uint32_t videoDts = 0;
    std::uint32_t audioFirstPts = 0;
    // This packet's own PES header carried a PTS (packetPts), as opposed to a
    // PTS left over in currentPts from an earlier packet.
    bool packetHasPts = false;
    std::uint32_t packetPts = 0;
    // The first chunk of this packet's payload; a payload cut by the end of a
    // read block continues in a chunk where this is false.
    bool startsPacket = false;

    bool operator==(const PayloadChunk&) const = default;
};

}  // namespace tarnwick
