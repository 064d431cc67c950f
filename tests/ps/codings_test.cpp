#include "ps/codings.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// The lookups take the first row that names an id, whatever its kind or
// place: that is only right while no two rows share one.
TEST(Codings, NoIdNamesTwoCodings) {
    for (int id = 0; id < 256; ++id) {
        int rows = 0;
        for (const CodingEntry& entry : kCodings) {
            rows += entry.names(id) ? 1 : 0;
        }
        EXPECT_LE(rows, 1) << "id " << id;
    }
}

// Every coding of the two enums has exactly one row, of its own kind.
TEST(Codings, EachVideoAndAudioCodingHasOneRowOfItsKind) {
    for (const VideoCoding coding : {VideoCoding::Mpeg2, VideoCoding::H264, VideoCoding::Vc1}) {
        const CodingEntry& entry = codingEntry(coding);
        EXPECT_EQ(entry.video, coding);
        EXPECT_EQ(entry.kind, StreamKind::Video);
        EXPECT_EQ(videoCodingOf(entry.first), coding);
        EXPECT_EQ(videoCodingOf(entry.last), coding);
    }
    for (const AudioCoding coding : {AudioCoding::DolbyDigital, AudioCoding::DolbyDigitalPlus,
                                     AudioCoding::DtsHd, AudioCoding::Lpcm, AudioCoding::Mlp}) {
        const CodingEntry& entry = codingEntry(coding);
        EXPECT_EQ(entry.audio, coding);
        EXPECT_EQ(entry.kind, StreamKind::Audio);
        EXPECT_EQ(audioCodingOf(entry.first), coding);
        EXPECT_EQ(audioCodingOf(entry.last), coding);
    }
}

TEST(Codings, LookupsByKindAndPlace) {
    struct Case {
        StreamCode code;
        StreamKind kind;
        IdentifierPlace place;
        bool found;
    };
    const Case cases[] = {
        {0x55, StreamKind::Video, IdentifierPlace::StreamIdExtension, true},
        {0x57, StreamKind::Video, IdentifierPlace::StreamIdExtension, false},
        {0xE3, StreamKind::Video, IdentifierPlace::StreamId, true},
        {0xE4, StreamKind::Video, IdentifierPlace::StreamId, false},
        {0x87, StreamKind::Audio, IdentifierPlace::SubstreamId, true},
        {0x90, StreamKind::Audio, IdentifierPlace::SubstreamId, false},
        {0x3F, StreamKind::Subpicture, IdentifierPlace::SubstreamId, true},
        {0x7F, StreamKind::Subpicture, IdentifierPlace::SubstreamId, true},
        {0x40, StreamKind::Subpicture, IdentifierPlace::SubstreamId, false},
        {kNoStream, StreamKind::Audio, IdentifierPlace::SubstreamId, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(codingOf(c.kind, c.code) != nullptr, c.found);
        EXPECT_EQ(codingAt(c.place, c.code) != nullptr, c.found);
    }
    // The right id in the wrong kind or place names nothing.
    EXPECT_EQ(codingOf(StreamKind::Audio, 0xE0), nullptr);
    EXPECT_EQ(codingOf(StreamKind::Video, 0xC0), nullptr);
    EXPECT_EQ(codingAt(IdentifierPlace::StreamId, 0x55), nullptr);
    EXPECT_EQ(codingAt(IdentifierPlace::SubstreamId, 0xE0), nullptr);
}

}  // namespace
}  // namespace tarnwick
