#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ps/stream_code.h"

// The codings the engine tells apart, each with the ids that name its
// streams and every name it goes by: one table, read by the parser, the
// stream table, the rebuild, the output files and the report.
namespace tarnwick {

// Where in a packet the id that names its stream stands.
enum class IdentifierPlace : std::uint8_t { StreamId, SubstreamId, StreamIdExtension };

struct CodingEntry {
    StreamKind kind;
    IdentifierPlace place;
    // The ids that name a stream of this coding, first to last.
    std::uint8_t first;
    std::uint8_t last;
    // The last id whose stream has a name: subpicture ids past the first
    // sixteen fall on slots that have no check box.
    std::uint8_t namedLast;
    // The bits of an audio id that give its slot; 0 for the other kinds.
    std::uint8_t slotBits = 0;
    std::optional<VideoCoding> video = std::nullopt;  // set for the video codings
    std::optional<AudioCoding> audio = std::nullopt;  // set for the audio codings
    std::string_view streamName;                      // box captions and file names: "VC-1.stream"
    std::string_view foundText;  // the detection line: "VC-1 video stream " and the slot
    std::string_view usualName;  // the report's: "VC-1", "DTS-HD"
    std::string_view extension;  // what players and muxers expect, without the dot

    constexpr bool names(StreamCode code) const { return code >= first && code <= last; }
};

inline constexpr std::array<CodingEntry, 10> kCodings = {{
    {.kind = StreamKind::Video,
     .place = IdentifierPlace::StreamIdExtension,
     .first = stream_id_extension::kVc1Video0,
     .last = stream_id_extension::kVc1Video1,
     .namedLast = stream_id_extension::kVc1Video1,
     .video = VideoCoding::Vc1,
     .streamName = "VC-1.stream",
     .foundText = "VC-1 video stream ",
     .usualName = "VC-1",
     .extension = "vc1"},
    {.kind = StreamKind::Video,
     .place = IdentifierPlace::StreamId,
     .first = stream_id::kMpeg2Video0,
     .last = stream_id::kMpeg2Video1,
     .namedLast = stream_id::kMpeg2Video1,
     .video = VideoCoding::Mpeg2,
     .streamName = "MPEG-2.stream",
     .foundText = "MPEG-2 video stream ",
     .usualName = "MPEG-2",
     .extension = "m2v"},
    {.kind = StreamKind::Video,
     .place = IdentifierPlace::StreamId,
     .first = stream_id::kH264Video0,
     .last = stream_id::kH264Video1,
     .namedLast = stream_id::kH264Video1,
     .video = VideoCoding::H264,
     .streamName = "H.264.stream",
     .foundText = "H.264 video stream ",
     .usualName = "H.264",
     .extension = "h264"},
    {.kind = StreamKind::Audio,
     .place = IdentifierPlace::SubstreamId,
     .first = substream_id::kDolbyDigitalFirst,
     .last = substream_id::kDolbyDigitalLast,
     .namedLast = substream_id::kDolbyDigitalLast,
     .slotBits = 0x07,
     .audio = AudioCoding::DolbyDigital,
     .streamName = "DD.stream",
     .foundText = "DD audio stream ",
     .usualName = "DD",
     .extension = "ac3"},
    {.kind = StreamKind::Audio,
     .place = IdentifierPlace::SubstreamId,
     .first = substream_id::kDtsHdFirst,
     .last = substream_id::kDtsHdLast,
     .namedLast = substream_id::kDtsHdLast,
     .slotBits = 0x07,
     .audio = AudioCoding::DtsHd,
     .streamName = "DTSHD.stream",
     .foundText = "DTS HD audio stream ",
     .usualName = "DTS-HD",
     .extension = "dts"},
    // LPCM is written as WAV.
    {.kind = StreamKind::Audio,
     .place = IdentifierPlace::SubstreamId,
     .first = substream_id::kLpcmFirst,
     .last = substream_id::kLpcmLast,
     .namedLast = substream_id::kLpcmLast,
     .slotBits = 0x0F,
     .audio = AudioCoding::Lpcm,
     .streamName = "LPCM.stream",
     .foundText = "LPCM audio stream ",
     .usualName = "LPCM",
     .extension = "wav"},
    {.kind = StreamKind::Audio,
     .place = IdentifierPlace::SubstreamId,
     .first = substream_id::kMlpFirst,
     .last = substream_id::kMlpLast,
     .namedLast = substream_id::kMlpLast,
     .slotBits = 0x07,
     .audio = AudioCoding::Mlp,
     .streamName = "MLP.stream",
     .foundText = "MLP audio stream ",
     .usualName = "MLP",
     .extension = "thd"},
    {.kind = StreamKind::Audio,
     .place = IdentifierPlace::SubstreamId,
     .first = substream_id::kDolbyDigitalPlusFirst,
     .last = substream_id::kDolbyDigitalPlusLast,
     .namedLast = substream_id::kDolbyDigitalPlusLast,
     .slotBits = 0x0F,
     .audio = AudioCoding::DolbyDigitalPlus,
     .streamName = "DD+.stream",
     .foundText = "DD+ audio stream ",
     .usualName = "DD+",
     .extension = "eac3"},
    {.kind = StreamKind::Subpicture,
     .place = IdentifierPlace::SubstreamId,
     .first = substream_id::kSubpictureFirst,
     .last = substream_id::kSubpictureLast,
     .namedLast = substream_id::kSubpictureFirst + 0x0F,
     .streamName = "Subpicture",
     .foundText = "Subpicture stream ",
     .usualName = "Subpicture",
     .extension = "sup"},
    {.kind = StreamKind::Subpicture,
     .place = IdentifierPlace::SubstreamId,
     .first = substream_id::kExtSubpictureFirst,
     .last = substream_id::kExtSubpictureLast,
     .namedLast = substream_id::kExtSubpictureFirst + 0x0F,
     .streamName = "Ext.Subpicture",
     .foundText = "Extended subpicture stream ",
     .usualName = "Ext.Subpicture",
     .extension = "sup"},
}};

// The coding an id names, nullptr for an id that names none. No two codings
// share an id, whatever its place.
inline constexpr const CodingEntry* codingOf(StreamCode code) {
    for (const CodingEntry& entry : kCodings) {
        if (entry.names(code)) {
            return &entry;
        }
    }
    return nullptr;
}

// The coding of a stream of the given kind, nullptr for an id that names
// none of that kind.
inline constexpr const CodingEntry* codingOf(StreamKind kind, StreamCode code) {
    const CodingEntry* entry = codingOf(code);
    return entry != nullptr && entry->kind == kind ? entry : nullptr;
}

// The coding named by an id at its place, nullptr for none.
inline constexpr const CodingEntry* codingAt(IdentifierPlace place, StreamCode code) {
    const CodingEntry* entry = codingOf(code);
    return entry != nullptr && entry->place == place ? entry : nullptr;
}

inline constexpr const CodingEntry& codingEntry(VideoCoding coding) {
    for (const CodingEntry& entry : kCodings) {
        if (entry.video == coding) {
            return entry;
        }
    }
    return kCodings.front();  // not reached: every video coding has a row
}

inline constexpr const CodingEntry& codingEntry(AudioCoding coding) {
    for (const CodingEntry& entry : kCodings) {
        if (entry.audio == coding) {
            return entry;
        }
    }
    return kCodings.front();  // not reached: every audio coding has a row
}

// The coding of a stream that a video slot holds, by its code; none for a
// code that names no video stream.
inline constexpr std::optional<VideoCoding> videoCodingOf(StreamCode code) {
    const CodingEntry* entry = codingOf(code);
    return entry != nullptr ? entry->video : std::nullopt;
}

// The coding of a stream that an audio slot holds, by its substream id; none
// for a code that names no audio stream.
inline constexpr std::optional<AudioCoding> audioCodingOf(StreamCode code) {
    const CodingEntry* entry = codingOf(code);
    return entry != nullptr ? entry->audio : std::nullopt;
}

// Whether the code names a subpicture stream, plain or extended.
inline constexpr bool isSubpictureCode(StreamCode code) {
    return codingOf(StreamKind::Subpicture, code) != nullptr;
}

}  // namespace tarnwick
