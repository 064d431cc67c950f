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
    std::uint8_t slotBits;
    std::optional<VideoCoding> video;  // set for the video codings
    std::optional<AudioCoding> audio;  // set for the audio codings
    std::string_view streamName;       // box captions and file names: "VC-1.stream"
    std::string_view foundText;        // the detection line: "VC-1 video stream " and the slot
    std::string_view usualName;        // the report's: "VC-1", "DTS-HD"
    std::string_view extension;        // what players and muxers expect, without the dot

    constexpr bool names(StreamCode code) const { return code >= first && code <= last; }
};

inline constexpr std::array<CodingEntry, 10> kCodings = {{
    {StreamKind::Video, IdentifierPlace::StreamIdExtension, stream_id_extension::kVc1Video0,
     stream_id_extension::kVc1Video1, stream_id_extension::kVc1Video1, 0, VideoCoding::Vc1,
     std::nullopt, "VC-1.stream", "VC-1 video stream ", "VC-1", "vc1"},
    {StreamKind::Video, IdentifierPlace::StreamId, stream_id::kMpeg2Video0, stream_id::kMpeg2Video1,
     stream_id::kMpeg2Video1, 0, VideoCoding::Mpeg2, std::nullopt, "MPEG-2.stream",
     "MPEG-2 video stream ", "MPEG-2", "m2v"},
    {StreamKind::Video, IdentifierPlace::StreamId, stream_id::kH264Video0, stream_id::kH264Video1,
     stream_id::kH264Video1, 0, VideoCoding::H264, std::nullopt, "H.264.stream",
     "H.264 video stream ", "H.264", "h264"},
    {StreamKind::Audio, IdentifierPlace::SubstreamId, substream_id::kDolbyDigitalFirst,
     substream_id::kDolbyDigitalLast, substream_id::kDolbyDigitalLast, 0x07, std::nullopt,
     AudioCoding::DolbyDigital, "DD.stream", "DD audio stream ", "DD", "ac3"},
    {StreamKind::Audio, IdentifierPlace::SubstreamId, substream_id::kDtsHdFirst,
     substream_id::kDtsHdLast, substream_id::kDtsHdLast, 0x07, std::nullopt, AudioCoding::DtsHd,
     "DTSHD.stream", "DTS HD audio stream ", "DTS-HD", "dts"},
    // LPCM is written as WAV.
    {StreamKind::Audio, IdentifierPlace::SubstreamId, substream_id::kLpcmFirst,
     substream_id::kLpcmLast, substream_id::kLpcmLast, 0x0F, std::nullopt, AudioCoding::Lpcm,
     "LPCM.stream", "LPCM audio stream ", "LPCM", "wav"},
    {StreamKind::Audio, IdentifierPlace::SubstreamId, substream_id::kMlpFirst,
     substream_id::kMlpLast, substream_id::kMlpLast, 0x07, std::nullopt, AudioCoding::Mlp,
     "MLP.stream", "MLP audio stream ", "MLP", "thd"},
    {StreamKind::Audio, IdentifierPlace::SubstreamId, substream_id::kDolbyDigitalPlusFirst,
     substream_id::kDolbyDigitalPlusLast, substream_id::kDolbyDigitalPlusLast, 0x0F, std::nullopt,
     AudioCoding::DolbyDigitalPlus, "DD+.stream", "DD+ audio stream ", "DD+", "eac3"},
    {StreamKind::Subpicture, IdentifierPlace::SubstreamId, substream_id::kSubpictureFirst,
     substream_id::kSubpictureLast, substream_id::kSubpictureFirst + 0x0F, 0, std::nullopt,
     std::nullopt, "Subpicture", "Subpicture stream ", "Subpicture", "sup"},
    {StreamKind::Subpicture, IdentifierPlace::SubstreamId, substream_id::kExtSubpictureFirst,
     substream_id::kExtSubpictureLast, substream_id::kExtSubpictureFirst + 0x0F, 0, std::nullopt,
     std::nullopt, "Ext.Subpicture", "Extended subpicture stream ", "Ext.Subpicture", "sup"},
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
