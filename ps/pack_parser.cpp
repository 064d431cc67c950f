#include "ps/pack_parser.h"

#include <algorithm>
#include <cstring>

#include "base/host.h"
#include "ps/codings.h"
#include "ps/stream_table.h"

namespace tarnwick {

namespace {

constexpr std::uint32_t kStartCodePrefix = 0x00000100;  // 00 00 01 in the top three bytes

// Bytes of the PES header after the length field: two flags bytes and
// PES_header_data_length.
constexpr std::uint8_t kFixedHeaderBytes = 3;
constexpr std::uint8_t kPtsBytes = 5;
constexpr std::uint8_t kPtsDtsBytes = 10;
constexpr std::uint8_t kPstdBytes = 2;
// The PES_extension_field_length byte and the stream_id_extension byte.
constexpr std::uint8_t kExtension2Bytes = 2;
// Substream id plus three bytes; LPCM has three more, MLP one more.
constexpr std::uint8_t kSubstreamHeaderBytes = 4;
constexpr std::uint8_t kLpcmExtraBytes = 3;
constexpr std::uint8_t kMlpExtraBytes = 1;

// PES flag bits.
constexpr std::uint8_t kPtsDtsMask = 0xC0;
constexpr std::uint8_t kPtsOnly = 0x80;
constexpr std::uint8_t kPtsAndDts = 0xC0;
constexpr std::uint8_t kPesExtensionFlag = 0x01;
constexpr std::uint8_t kPstdBufferFlag = 0x10;
constexpr std::uint8_t kPesExtensionFlag2 = 0x01;

bool isDelivered(PayloadKind kind) {
    return kind == PayloadKind::Video || kind == PayloadKind::Audio ||
           kind == PayloadKind::MpegAudio || kind == PayloadKind::Subpicture;
}

}  // namespace

PackParser::PackParser(StreamTable& table, PassMode mode, Host& host, const bool& details)
    : table_(table), mode_(mode), host_(host), details_(details) {}

void PackParser::feed(const std::uint8_t* block, std::int32_t count, ChunkHandler& handler) {
    std::int32_t i = 0;
    while (i < count) {
        if (!s_.InPayload) {
            if (passOverQuickly_ &&
                (s_.SkipLeft > 0 || (betweenPackets_ && (s_.Window & 0xFF) != 0x01))) {
                const std::int32_t taken = passOver(block, i, count);
                if (taken > 0) {
                    i += taken;
                    continue;
                }
            }
            const std::uint8_t b = block[i];
            s_.Window = (s_.Window << 8) | b;
            betweenPackets_ = !takeHeaderByte(b);
            ++i;
            continue;
        }
        s_.Window = (s_.Window << 8) | block[i];
        betweenPackets_ = false;
        const std::int32_t available = count - i;
        if (s_.PacketLeft <= 0) {
            // Nothing of the packet is left: a packet without payload, or a
            // damaged PES length smaller than its header. The chunk is empty,
            // nothing is delivered, and the same byte is visited again as the
            // first byte after the packet; the walk never moves backwards.
            s_.PacketLeft = 0;
            s_.InPayload = false;
            continue;
        }
        const std::int32_t length = s_.PacketLeft < available ? s_.PacketLeft : available;
        if (isDelivered(s_.PayloadKind)) {
            deliver(i, length, handler);
        }
        s_.PacketLeft -= length;
        i += length;
        if (s_.PacketLeft == 0) {
            s_.InPayload = false;
        }
    }
}

// Runs of bytes that the header stages would only count or scan are taken in
// one step, with the same effect on the registers as taking them one by one:
// the rest of a skipped packet (padding, navigation data), and bytes between
// packets up to the next 01 byte, since only a start code can take a byte
// there and its 01 must come first. Returns the number of bytes taken.
std::int32_t PackParser::passOver(const std::uint8_t* block, std::int32_t i, std::int32_t count) {
    if (s_.SkipLeft > 0) {
        const std::int32_t run = std::min(s_.SkipLeft, count - i);
        shiftIn(block + i, run);
        s_.PacketLeft -= run;
        s_.SkipLeft -= run;
        return run;
    }
    // Between packets (the last byte went to no stage, and no payload has
    // started since) only a start code takes a byte; after a 01 the next byte
    // may complete one, so it goes the slow way.
    if (!betweenPackets_ || (s_.Window & 0xFF) == 0x01) {
        return 0;
    }
    const void* one = std::memchr(block + i, 0x01, static_cast<std::size_t>(count - i));
    const std::int32_t end =
        one != nullptr
            ? static_cast<std::int32_t>(static_cast<const std::uint8_t*>(one) - block) + 1
            : count;
    shiftIn(block + i, end - i);
    return end - i;
}

void PackParser::shiftIn(const std::uint8_t* bytes, std::int32_t count) {
    if (count >= 4) {
        const std::uint8_t* last = bytes + count - 4;
        s_.Window = (std::uint32_t{last[0]} << 24) | (std::uint32_t{last[1]} << 16) |
                    (std::uint32_t{last[2]} << 8) | last[3];
        return;
    }
    for (std::int32_t k = 0; k < count; ++k) {
        s_.Window = (s_.Window << 8) | bytes[k];
    }
}

void PackParser::deliver(std::int32_t offset, std::int32_t length, ChunkHandler& handler) {
    PayloadChunk chunk;
    chunk.offset = offset;
    chunk.length = length;
    chunk.kind = s_.PayloadKind;
    chunk.videoCoding = s_.VideoCoding;
    chunk.audioCoding = s_.AudioCoding;
    chunk.videoSlot = s_.VideoSlot;
    chunk.audioSlot = s_.AudioSlot;
    chunk.subpictureSlot = s_.SubpictureSlot;
    chunk.currentPts = s_.CurrentPts;
    chunk.videoPts = s_.VideoPts;
    chunk.videoDts = s_.VideoDts;
    chunk.audioFirstPts = s_.AudioFirstPts;
    chunk.packetHasPts = s_.packetHasPts;
    chunk.packetPts = s_.packetPts;
    chunk.startsPacket = !s_.packetPayloadStarted;
    chunk.packetStream = s_.packetStream;
    chunk.substreamHeader = s_.substreamHeader;
    chunk.substreamHeaderLength = s_.substreamHeaderLength;
    s_.packetPayloadStarted = true;
    handler.onChunk(*this, chunk);
}

// The header stages, in their order: the first whose condition holds takes the
// byte; when none does, the byte is only scanned.
bool PackParser::takeHeaderByte(std::uint8_t b) {
    if (s_.SkipLeft > 0) {
        --s_.PacketLeft;
        --s_.SkipLeft;
        return true;
    }
    if (startCodeRecognised()) {
        startPacket(static_cast<std::uint8_t>(s_.Window));
        return true;
    }
    if (s_.LengthBytesLeft == 2) {
        s_.LengthBytesLeft = 1;
        return true;
    }
    if (s_.LengthBytesLeft == 1) {
        s_.LengthBytesLeft = 0;
        s_.PacketLeft = static_cast<std::int32_t>(s_.Window & 0xFFFF);
        if (s_.PayloadKind == PayloadKind::Skipped) {
            s_.SkipLeft = s_.PacketLeft;
        } else {
            s_.FixedHeaderLeft = kFixedHeaderBytes;
        }
        return true;
    }
    if (s_.FixedHeaderLeft > 0) {
        --s_.PacketLeft;
        --s_.FixedHeaderLeft;
        if (s_.FixedHeaderLeft == 1) {
            s_.PesFlags = b;
        } else if (s_.FixedHeaderLeft == 0) {
            s_.HeaderDataLeft = b;
            afterFixedHeader();
        }
        return true;
    }
    if (s_.PtsBytesLeft > 0) {
        --s_.PacketLeft;
        --s_.HeaderDataLeft;
        --s_.PtsBytesLeft;
        assembleTimeStamp(b, s_.PtsBytesLeft);
        if (s_.PtsBytesLeft == 0) {
            s_.CurrentPts = s_.TimeAccumulator;
            s_.packetHasPts = true;
            s_.packetPts = s_.TimeAccumulator;
            afterTimeStamps();
        }
        return true;
    }
    if (s_.PtsDtsBytesLeft > 0) {
        --s_.PacketLeft;
        --s_.HeaderDataLeft;
        --s_.PtsDtsBytesLeft;
        assembleTimeStamp(b, s_.PtsDtsBytesLeft % kPtsBytes);
        if (s_.PtsDtsBytesLeft == kPtsBytes) {
            s_.CurrentPts = s_.TimeAccumulator;
            s_.VideoPts = s_.TimeAccumulator;
            s_.packetHasPts = true;
            s_.packetPts = s_.TimeAccumulator;
        } else if (s_.PtsDtsBytesLeft == 0) {
            s_.VideoDts = s_.TimeAccumulator;
            afterTimeStamps();
        }
        return true;
    }
    if (s_.ExtFlagsLeft > 0) {
        --s_.PacketLeft;
        --s_.HeaderDataLeft;
        s_.ExtFlagsLeft = 0;
        s_.ExtFlags = b;
        if (b & kPstdBufferFlag) {
            s_.PstdBytesLeft = kPstdBytes;
        } else if (b & kPesExtensionFlag2) {
            s_.Ext2BytesLeft = kExtension2Bytes;
        }
        // Neither flag: the header is not ended here, and the packet's other
        // bytes are scanned like bytes between packets.
        return true;
    }
    if (s_.PstdBytesLeft > 0) {
        --s_.PacketLeft;
        --s_.HeaderDataLeft;
        --s_.PstdBytesLeft;
        if (s_.PstdBytesLeft == 0) {
            if (s_.ExtFlags & kPesExtensionFlag2) {
                s_.Ext2BytesLeft = kExtension2Bytes;
            } else if (s_.HeaderDataLeft == 0) {
                s_.InPayload = true;
            }
        }
        return true;
    }
    if (s_.Ext2BytesLeft > 0) {
        --s_.PacketLeft;
        --s_.HeaderDataLeft;
        --s_.Ext2BytesLeft;
        if (s_.Ext2BytesLeft == 0) {
            finishStreamIdExtension(b);
        }
        return true;
    }
    if (s_.HeaderDataLeft > 0) {
        --s_.PacketLeft;
        --s_.HeaderDataLeft;
        if (s_.HeaderDataLeft == 0) {
            headerEnd();
        }
        return true;
    }
    if (s_.SubstreamHeaderLeft > 0) {
        --s_.PacketLeft;
        --s_.SubstreamHeaderLeft;
        if (s_.SubstreamHeaderLeft == kSubstreamHeaderBytes - 1) {
            s_.packetStream = b;
            s_.substreamHeaderLength = 0;
            subpictureTest(b);
        } else {
            keepSubstreamHeaderByte(b);
            if (s_.SubstreamHeaderLeft == 0) {
                identifyAudio();
            }
        }
        return true;
    }
    if (s_.LpcmHeaderLeft > 0) {
        --s_.PacketLeft;
        --s_.LpcmHeaderLeft;
        keepSubstreamHeaderByte(b);
        if (s_.LpcmHeaderLeft == 0) {
            s_.PayloadKind = PayloadKind::Audio;
            s_.InPayload = true;
        }
        return true;
    }
    if (s_.MlpHeaderLeft > 0) {
        --s_.PacketLeft;
        --s_.MlpHeaderLeft;
        keepSubstreamHeaderByte(b);
        if (s_.MlpHeaderLeft == 0) {
            s_.PayloadKind = PayloadKind::Audio;
            s_.InPayload = true;
        }
        return true;
    }
    return false;  // only scanned: the byte lies between packets
}

// Detection lines are logged in check mode only; "Detailed info" is read at the
// moment of each registration.
RegistrationReport PackParser::registrationReport() const {
    return {mode_ == PassMode::Check ? &host_ : nullptr, details_};
}

bool PackParser::startCodeRecognised() {
    if ((s_.Window & 0xFFFFFF00) != kStartCodePrefix) {
        return false;
    }
    const std::uint8_t id = static_cast<std::uint8_t>(s_.Window);
    switch (id) {
        case stream_id::kMpeg2Video0:
        case stream_id::kMpeg2Video1:
        case stream_id::kH264Video0:
        case stream_id::kH264Video1:
        case stream_id::kExtended:
        case stream_id::kProgramStreamMap:
        case stream_id::kPrivateStream1:
        case stream_id::kPadding:
        case stream_id::kPrivateStream2:
            return true;
        default:
            return id >= stream_id::kMpegAudioFirst && id <= stream_id::kMpegAudioLast;
    }
}

// A recognised start code starts a packet. The counters of an unfinished
// header keep their values and are worked off after the new length bytes.
void PackParser::startPacket(std::uint8_t streamId) {
    s_.packetHasPts = false;
    s_.packetPayloadStarted = false;
    s_.packetStream = kNoStream;
    s_.substreamHeaderLength = 0;
    s_.LengthBytesLeft = 2;
    switch (streamId) {
        case stream_id::kMpeg2Video0:
        case stream_id::kMpeg2Video1:
            s_.PayloadKind = PayloadKind::Video;
            s_.VideoCoding = VideoCoding::Mpeg2;
            s_.VideoSlot = streamId & 1;
            s_.packetStream = streamId;
            if (table_.registerMpeg2Video(s_.VideoSlot, streamId, registrationReport())) {
                s_.VideoPts = s_.CurrentPts;
            }
            return;
        case stream_id::kH264Video0:
        case stream_id::kH264Video1:
            s_.PayloadKind = PayloadKind::Video;
            s_.VideoCoding = VideoCoding::H264;
            s_.VideoSlot = streamId & 1;
            s_.packetStream = streamId;
            table_.registerH264Video(s_.VideoSlot, streamId, registrationReport());
            return;
        case stream_id::kExtended:
            // The slot follows from the stream_id_extension.
            s_.PayloadKind = PayloadKind::Video;
            s_.VideoCoding = VideoCoding::Vc1;
            return;
        case stream_id::kPrivateStream1:
            s_.PayloadKind = PayloadKind::PrivateStream1;
            return;
        case stream_id::kProgramStreamMap:
        case stream_id::kPadding:
        case stream_id::kPrivateStream2:
            s_.PayloadKind = PayloadKind::Skipped;
            return;
        default:
            s_.PayloadKind = PayloadKind::MpegAudio;
            s_.packetStream = streamId;
            return;
    }
}

void PackParser::afterFixedHeader() {
    if ((s_.PesFlags & kPtsDtsMask) == kPtsOnly) {
        s_.PtsBytesLeft = kPtsBytes;
    }
    if ((s_.PesFlags & kPtsDtsMask) == kPtsAndDts) {
        s_.PtsDtsBytesLeft = kPtsDtsBytes;
    }
    if ((s_.PesFlags & (kPtsDtsMask | kPesExtensionFlag)) == kPesExtensionFlag) {
        s_.ExtFlagsLeft = 1;
    }
    if (s_.HeaderDataLeft == 0) {
        headerEnd();
    }
}

// Builds the low 32 bits of a 33-bit PTS or DTS from its five bytes; k counts
// the bytes still to come in the field (4 for its first byte, 0 for its last).
void PackParser::assembleTimeStamp(std::uint8_t b, int k) {
    const std::uint32_t v = b;
    switch (k) {
        case 4:
            s_.TimeAccumulator = (v & 0x06) << 29;
            break;
        case 3:
            s_.TimeAccumulator |= v << 22;
            break;
        case 2:
            s_.TimeAccumulator |= (v & 0xFE) << 14;
            break;
        case 1:
            s_.TimeAccumulator |= v << 7;
            break;
        default:
            s_.TimeAccumulator |= (v & 0xFE) >> 1;
            break;
    }
}

void PackParser::afterTimeStamps() {
    if (s_.HeaderDataLeft == 0) {
        headerEnd();
    } else if (s_.PayloadKind == PayloadKind::Video && (s_.PesFlags & kPesExtensionFlag)) {
        s_.ExtFlagsLeft = 1;
    }
}

void PackParser::headerEnd() {
    if (s_.PayloadKind == PayloadKind::PrivateStream1) {
        s_.SubstreamHeaderLeft = kSubstreamHeaderBytes;
    } else {
        s_.InPayload = true;
    }
}

void PackParser::finishStreamIdExtension(std::uint8_t b) {
    const std::uint8_t id = b & 0x7F;
    s_.packetStream = id;
    if (id == stream_id_extension::kVc1Video0 || id == stream_id_extension::kVc1Video1) {
        s_.VideoSlot = id - stream_id_extension::kVc1Video0;
        if (table_.registerVc1Video(s_.VideoSlot, id, registrationReport())) {
            s_.VideoPts = s_.CurrentPts;
        }
        s_.PayloadKind = PayloadKind::Video;
    } else {
        s_.PayloadKind = PayloadKind::Ignored;
    }
    if (s_.HeaderDataLeft == 0) {
        s_.InPayload = true;
    }
}

// The header bytes after the substream id, kept for the consumers that need
// them (the LPCM sample format); a damaged header may bring more than fit.
void PackParser::keepSubstreamHeaderByte(std::uint8_t b) {
    if (s_.substreamHeaderLength < s_.substreamHeader.size()) {
        s_.substreamHeader[s_.substreamHeaderLength++] = b;
    }
}

// First substream byte: subpictures carry nothing but their id in front.
void PackParser::subpictureTest(std::uint8_t b) {
    switch (b & 0xE0) {
        case substream_id::kSubpictureFirst:
            s_.SubpictureSlot = b & 0x1F;
            table_.registerSubpicture(s_.SubpictureSlot, b, s_.CurrentPts, registrationReport());
            if (mode_ == PassMode::Check) {
                s_.CurrentPts = 0;
            }
            break;
        case substream_id::kExtSubpictureFirst:
            s_.SubpictureSlot = b & 0x1F;
            table_.registerExtendedSubpicture(s_.SubpictureSlot, b, registrationReport());
            break;
        default:
            return;  // an audio substream: its other header bytes follow
    }
    s_.SubstreamHeaderLeft = 0;
    s_.PayloadKind = PayloadKind::Subpicture;
    s_.InPayload = true;
}

// Fourth substream byte; the id (the first byte) is now in bits 31-24 of the
// window. An id of no known coding keeps the coding of the last one known and
// passes only where its low bits fit that coding's test.
void PackParser::identifyAudio() {
    using namespace substream_id;
    const std::uint8_t id = static_cast<std::uint8_t>(s_.Window >> 24);
    s_.AudioSlot = id & 0x0F;

    const CodingEntry* coding = codingOf(StreamKind::Audio, id);
    if (coding != nullptr) {
        s_.AudioCoding = *coding->audio;
        s_.AudioSlot = id & coding->slotBits;
        s_.SubstreamId = id;
        if (table_.registerAudio(s_.AudioCoding, s_.AudioSlot, id, registrationReport())) {
            s_.AudioFirstPts = s_.CurrentPts;
        }
    }

    const auto slotBits = static_cast<std::uint8_t>(s_.AudioSlot);
    switch (s_.AudioCoding) {
        case AudioCoding::Mlp:
            if (id == (slotBits | kMlpFirst)) {
                s_.MlpHeaderLeft = kMlpExtraBytes;
            } else {
                s_.PayloadKind = PayloadKind::Ignored;
                s_.InPayload = true;
            }
            break;
        case AudioCoding::Lpcm:
            if (id == (slotBits | kLpcmFirst)) {
                s_.LpcmHeaderLeft = kLpcmExtraBytes;
            } else {
                s_.PayloadKind = PayloadKind::Ignored;
                s_.InPayload = true;
            }
            break;
        default:
            s_.PayloadKind =
                id == (slotBits | s_.SubstreamId) ? PayloadKind::Audio : PayloadKind::Ignored;
            s_.InPayload = true;
            break;
    }
    s_.CurrentPts = 0;
}

}  // namespace tarnwick
