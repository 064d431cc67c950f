#include "commands/filter_pack.h"

#include <algorithm>
#include <array>
#include <optional>

#include "commands/program_state.h"
#include "ps/codings.h"
#include "ps/stream_code.h"

namespace tarnwick {

namespace {

// The pack header: 14 bytes, then as many stuffing bytes as the low three
// bits of its last byte say.
constexpr std::size_t kPackHeaderSize = 14;
constexpr std::size_t kStuffingLengthAt = 13;

// Offsets within a packet that starts at p: the stream_id, the two bytes of
// its length, PES_header_data_length, the first optional header byte.
constexpr std::size_t kStreamIdOffset = 3;
constexpr std::size_t kLengthOffset = 4;
constexpr std::size_t kFixedPartSize = 6;  // start code, stream_id and length
constexpr std::size_t kHeaderDataLengthOffset = 8;
constexpr std::size_t kHeaderDataOffset = 9;
// The bounds of a system header: audio_bound in the six high bits, video_bound
// in the five low bits of the next byte.
constexpr std::size_t kAudioBoundOffset = 9;
constexpr std::size_t kVideoBoundOffset = 10;

constexpr std::uint8_t kNone = RenumberState::kNone;
constexpr std::uint8_t kPaddingByte = 0xFF;

// A class of streams: the identifiers it covers, in order, and the kind whose
// counter numbers it. New identifiers stay inside the class.
struct StreamClass {
    StreamKind kind;
    std::uint8_t first;
    std::uint8_t last;
    bool operator==(const StreamClass&) const = default;
    int size() const { return last - first + 1; }
};

bool within(std::uint8_t code, std::uint8_t first, std::uint8_t last) {
    return code >= first && code <= last;
}

// The class of the coding that an identifier names at its place (the rewrite
// puts the new identifier back in the same place).
std::optional<StreamClass> codingClass(IdentifierPlace place, std::uint8_t id) {
    const CodingEntry* coding = codingAt(place, id);
    if (coding == nullptr) {
        return std::nullopt;
    }
    return StreamClass{coding->kind, coding->first, coding->last};
}

std::optional<StreamClass> substreamClass(std::uint8_t id) {
    return codingClass(IdentifierPlace::SubstreamId, id);
}

std::optional<StreamClass> extensionClass(std::uint8_t id) {
    return codingClass(IdentifierPlace::StreamIdExtension, id);
}

// MPEG-2 video 0xE0-0xE1, H.264 0xE2-0xE3; MPEG audio 0xC0-0xCF, 0xD0-0xD7
// and 0xD8-0xDF.
std::optional<StreamClass> streamIdClass(std::uint8_t id) {
    using namespace stream_id;
    if (auto c = codingClass(IdentifierPlace::StreamId, id)) {
        return c;
    }
    if (within(id, kMpegAudioFirst, kMpegAudioLast)) {
        return StreamClass{StreamKind::Audio, kMpegAudioFirst, kMpegAudioLast};
    }
    if (within(id, kMpegAudioLast + 1, kMpegAudioAnyLast)) {
        const auto first = static_cast<std::uint8_t>(id & 0xF8);
        return StreamClass{StreamKind::Audio, first, static_cast<std::uint8_t>(first + 7)};
    }
    return std::nullopt;
}

std::optional<StreamClass> classOf(IdentifierPlace place, std::uint8_t id) {
    switch (place) {
        case IdentifierPlace::SubstreamId:
            return substreamClass(id);
        case IdentifierPlace::StreamIdExtension:
            return extensionClass(id);
        case IdentifierPlace::StreamId:
            return streamIdClass(id);
    }
    return std::nullopt;
}

// Whether a stream of the class already carries `identifier` in the rebuilt
// file. The table is indexed by old identifiers of every place alike, so an
// entry counts for the class its old identifier belongs to.
bool given(const RenumberState& renumbering, const StreamClass& streamClass,
           std::uint8_t identifier) {
    for (std::size_t old = 0; old < renumbering.RenumberTable.size(); ++old) {
        if (renumbering.RenumberTable[old] != identifier) {
            continue;
        }
        const auto oldId = static_cast<std::uint8_t>(old);
        for (IdentifierPlace place :
             {IdentifierPlace::SubstreamId, IdentifierPlace::StreamIdExtension,
              IdentifierPlace::StreamId}) {
            if (classOf(place, oldId) == streamClass) {
                return true;
            }
        }
    }
    return false;
}

// The class's base plus the kind's counter while that fits the class and is
// free; then the stream's own identifier while free; then the lowest free one
// of the class. A class has room for every stream it can hold, so one of them
// is always free.
std::uint8_t newIdentifier(const RenumberState& renumbering, const StreamClass& streamClass,
                           std::uint8_t code, std::uint8_t number) {
    if (number < streamClass.size()) {
        const auto candidate = static_cast<std::uint8_t>(streamClass.first + number);
        if (!given(renumbering, streamClass, candidate)) {
            return candidate;
        }
    }
    if (!given(renumbering, streamClass, code)) {
        return code;
    }
    for (int identifier = streamClass.first; identifier <= streamClass.last; ++identifier) {
        if (!given(renumbering, streamClass, static_cast<std::uint8_t>(identifier))) {
            return static_cast<std::uint8_t>(identifier);
        }
    }
    return code;
}

// A stream in slot k of the table is left out while box k is unticked; a
// stream in no slot is always kept.
bool unticked(const ProgramState& state, StreamKind kind, std::uint8_t code) {
    for (int slot = 0; slot < kOutputSlots.of(kind); ++slot) {
        if (state.streams.codes.at(kind, slot) == code) {
            return !state.boxes.at(kind, slot).checked;
        }
    }
    return false;
}

// Gives a kept stream its new identifier the first time it is kept.
bool decide(RenumberState& renumbering, bool drop, const std::optional<StreamClass>& streamClass,
            std::uint8_t code, std::uint8_t& nextNumber) {
    if (!drop && streamClass && renumbering.RenumberTable[code] == kNone) {
        renumbering.RenumberTable[code] =
            newIdentifier(renumbering, *streamClass, code, nextNumber);
        ++nextNumber;
    }
    return drop;
}

// The class of a code that the drop decisions are asked about directly:
// as a stream_id where one of those classes holds it, otherwise as a
// substream id or extension.
std::optional<StreamClass> videoClassOf(std::uint8_t code) {
    if (auto c = streamIdClass(code)) {
        return c;
    }
    return extensionClass(code);
}

std::optional<StreamClass> audioClassOf(std::uint8_t code) {
    if (auto c = substreamClass(code); c && c->kind == StreamKind::Audio) {
        return c;
    }
    return streamIdClass(code);
}

std::optional<StreamClass> subpictureClassOf(std::uint8_t code) {
    if (auto c = substreamClass(code); c && c->kind == StreamKind::Subpicture) {
        return c;
    }
    return std::nullopt;
}

std::uint8_t tickedCount(const StreamBoxes& boxes, StreamKind kind) {
    const std::span<const StreamBox> shown =
        boxes.of(kind).first(static_cast<std::size_t>(kOutputSlots.of(kind)));
    return static_cast<std::uint8_t>(std::count_if(
        shown.begin(), shown.end(), [](const StreamBox& box) { return box.checked; }));
}

// The bounds say how many streams the rebuilt file offers: the ticked boxes.
void correctBounds(const StreamBoxes& boxes, std::uint8_t& audioBound, std::uint8_t& videoBound) {
    const std::uint8_t audio = tickedCount(boxes, StreamKind::Audio);
    audioBound = static_cast<std::uint8_t>((audioBound & 0x03) | audio << 2);
    const std::uint8_t video = tickedCount(boxes, StreamKind::Video);
    videoBound = static_cast<std::uint8_t>((videoBound & 0xE0) | video);
}

bool startsWithPackHeader(std::span<const std::uint8_t> pack) {
    return pack.size() >= 4 && pack[0] == 0x00 && pack[1] == 0x00 && pack[2] == 0x01 &&
           pack[3] == stream_id::kPackHeader;
}

// One packet of the pack: [begin, end) in the block, its stream_id, and
// where its identifier lies, if it has one inside the packet.
struct Packet {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::uint8_t streamId = 0;
    std::optional<std::size_t> identifierAt;
    IdentifierPlace place = IdentifierPlace::StreamId;
};

Packet packetAt(std::span<const std::uint8_t> pack, std::size_t p) {
    Packet packet;
    packet.begin = p;
    packet.streamId = pack[p + kStreamIdOffset];
    const std::size_t length =
        std::size_t{pack[p + kLengthOffset]} << 8 | pack[p + kLengthOffset + 1];
    packet.end = std::min(pack.size(), p + kFixedPartSize + length);

    const std::size_t headerDataLengthAt = p + kHeaderDataLengthOffset;
    std::optional<std::size_t> at;
    if (packet.streamId == stream_id::kPrivateStream1 && headerDataLengthAt < packet.end) {
        at = p + kHeaderDataOffset + pack[headerDataLengthAt];
        packet.place = IdentifierPlace::SubstreamId;
    } else if (packet.streamId == stream_id::kExtended && headerDataLengthAt < packet.end &&
               pack[headerDataLengthAt] >= 1) {
        at = p + kHeaderDataLengthOffset + pack[headerDataLengthAt];
        packet.place = IdentifierPlace::StreamIdExtension;
    } else if (streamIdClass(packet.streamId)) {
        at = p + kStreamIdOffset;
        packet.place = IdentifierPlace::StreamId;
    }
    if (at && *at < packet.end) {
        packet.identifierAt = at;
    }
    return packet;
}

bool startsPacket(std::span<const std::uint8_t> pack, std::size_t p) {
    return p + kFixedPartSize <= pack.size() && pack[p] == 0x00 && pack[p + 1] == 0x00 &&
           pack[p + 2] == 0x01;
}

// A dropped packet becomes padding of the same size, so the pack keeps its
// size and its other packets their places.
void turnIntoPadding(std::span<std::uint8_t> pack, const Packet& packet) {
    pack[packet.begin + kStreamIdOffset] = stream_id::kPadding;
    std::fill(pack.begin() + static_cast<std::ptrdiff_t>(packet.begin + kFixedPartSize),
              pack.begin() + static_cast<std::ptrdiff_t>(packet.end), kPaddingByte);
}

}  // namespace

bool DropVideoStream(ProgramState& state, std::uint8_t code) {
    const auto streamClass = videoClassOf(code);
    const bool drop = unticked(state, StreamKind::Video, code);
    return decide(state.renumbering, drop, streamClass, code,
                  state.renumbering.nextNumber(StreamKind::Video));
}

bool DropAudioStream(ProgramState& state, std::uint8_t code) {
    const auto streamClass = audioClassOf(code);
    const bool drop = unticked(state, StreamKind::Audio, code);
    return decide(state.renumbering, drop, streamClass, code,
                  state.renumbering.nextNumber(StreamKind::Audio));
}

bool DropSubpictureStream(ProgramState& state, std::uint8_t code) {
    const auto streamClass = subpictureClassOf(code);
    const bool drop = unticked(state, StreamKind::Subpicture, code);
    return decide(state.renumbering, drop, streamClass, code,
                  state.renumbering.nextNumber(StreamKind::Subpicture));
}

namespace {

bool dropped(ProgramState& state, StreamKind kind, std::uint8_t identifier) {
    switch (kind) {
        case StreamKind::Video:
            return DropVideoStream(state, identifier);
        case StreamKind::Audio:
            return DropAudioStream(state, identifier);
        case StreamKind::Subpicture:
            return DropSubpictureStream(state, identifier);
    }
    return false;
}

}  // namespace

bool FilterPack(ProgramState& state, std::span<std::uint8_t> pack) {
    // Nothing of a block without a pack start code is written, so nothing of
    // it needs looking at.
    if (!startsWithPackHeader(pack)) {
        return false;
    }
    if (pack.size() <= kStuffingLengthAt) {
        return true;  // a last block cut inside the pack header goes out as it is
    }

    bool anyClassed = false;
    bool anyKept = false;
    std::size_t p = kPackHeaderSize + (pack[kStuffingLengthAt] & 0x07);
    while (startsPacket(pack, p)) {
        const Packet packet = packetAt(pack, p);
        p = std::max(packet.end, p + kFixedPartSize);

        if (packet.streamId == stream_id::kSystemHeader &&
            packet.begin + kVideoBoundOffset < packet.end) {
            correctBounds(state.boxes, pack[packet.begin + kAudioBoundOffset],
                          pack[packet.begin + kVideoBoundOffset]);
        }
        if (!packet.identifierAt) {
            continue;
        }
        std::uint8_t& identifier = pack[*packet.identifierAt];
        const auto streamClass = classOf(packet.place, identifier);
        if (!streamClass) {
            continue;  // navigation data, substream 0x90, extension 0x57 and the like
        }
        anyClassed = true;
        if (dropped(state, streamClass->kind, identifier)) {
            turnIntoPadding(pack, packet);
            continue;
        }
        anyKept = true;
        identifier = state.renumbering.RenumberTable[identifier];
    }
    return !anyClassed || anyKept;
}

}  // namespace tarnwick
