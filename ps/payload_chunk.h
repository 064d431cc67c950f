#pragma once

#include <array>
#include <cstdint>

#include "ps/stream_code.h"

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
    // The byte that names this packet's own stream: the stream_id of MPEG
    // video and audio, the stream_id_extension, or the private stream 1
    // substream id; kNoStream when the packet names none. A slot shared by
    // two streams is written only with the packets of the stream it holds.
    StreamCode packetStream = kNoStream;
    // The private stream 1 header bytes after the substream id that the
    // parser strips (LPCM: six, with the sample format; others: three).
    std::array<std::uint8_t, 6> substreamHeader{};
    std::uint8_t substreamHeaderLength = 0;

    bool operator==(const PayloadChunk&) const = default;
};

}  // namespace tarnwick
