// What the head says of each track and chapter, read back element by
// element; the languages' two forms; the PCM track that LPCM becomes.

#include <gtest/gtest.h>

#include <string>

#include "matroska/language_codes.h"
#include "matroska/pcm_track.h"
#include "matroska/tracks_element.h"
#include "tests/matroska/ebml_reader.h"

namespace tarnwick::matroska {
namespace {

using test::EbmlElement;

// Upper case is accepted ("EN"), and either three-letter form gives the pair "ger", "de" ("de",
// "ger" and "deu" all do). A code with no two-letter form ("gsw", "qaa", "und") repeats itself. An
// empty, unlisted or over-long input ("xx", "sh", "english") gives "und" twice.
TEST(LanguageCodes, BothFormsFromEitherIsoCode) {
    const struct {
        const char* given;
        LanguageCodes codes;
    } cases[] = {
        {"en", {"eng", "en"}},       {"EN", {"eng", "en"}},   {"eng", {"eng", "en"}},
        {"de", {"ger", "de"}},       {"ger", {"ger", "de"}},  {"deu", {"ger", "de"}},
        {"fr", {"fre", "fr"}},       {"fra", {"fre", "fr"}},  {"zh", {"chi", "zh"}},
        {"ja", {"jpn", "ja"}},       {"und", {"und", "und"}}, {"gsw", {"gsw", "gsw"}},
        {"qaa", {"qaa", "qaa"}},     {"", {"und", "und"}},    {"xx", {"und", "und"}},
        {"english", {"und", "und"}}, {"sh", {"und", "und"}},
    };
    for (const auto& c : cases) {
        // Streaming the input after the check names the failing case in the message.
        EXPECT_EQ(languageCodes(c.given), c.codes) << c.given;
    }
}

// The values of a TrackEntry's children, by the format's IDs.
class TrackEntryTest : public testing::Test {
  protected:
    // Serialises the single track through tracksElement and keeps the output in the bytes member,
    // so the returned element's offsets only mean something against these bytes. Each call
    // overwrites them, so an element from an earlier call must not be read after the next one. The
    // checks require one top-level 0x1654AE6B element holding exactly one 0xAE child.
    EbmlElement entry(const TrackSettings& track) {
        // std::span(&track, 1) hands the single setting over as a one-element list.
        bytes = tracksElement(std::span(&track, 1));
        const auto tracks = test::ebmlElements(bytes, 0, bytes.size());
        EXPECT_EQ(tracks.size(), 1u);
        EXPECT_EQ(tracks.at(0).id, 0x1654AE6Bu);
        const auto entries = test::ebmlChildren(bytes, tracks.at(0));
        EXPECT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries.at(0).id, 0xAEu);
        return entries.at(0);
    }
    std::uint64_t number(const EbmlElement& parent, std::uint32_t id) {
        return test::ebmlUnsigned(bytes, child(parent, id));
    }
    std::string text(const EbmlElement& parent, std::uint32_t id) {
        return test::ebmlString(bytes, child(parent, id));
    }
    // Throws instead of returning an empty element, so a missing child ends the test with its ID
    // in decimal. For example, 0x536E is reported as "no element 21358".
    EbmlElement child(const EbmlElement& parent, std::uint32_t id) {
        const auto found = test::ebmlChild(bytes, parent, id);
        if (!found) {
            throw std::runtime_error("no element " + std::to_string(id));
        }
        return *found;
    }
    // Used to check that an element is absent, where child would throw.
    bool has(const EbmlElement& parent, std::uint32_t id) {
        return test::ebmlChild(bytes, parent, id).has_value();
    }

    test::EbmlBytes bytes;
};

TEST_F(TrackEntryTest, VideoTrack) {
    TrackSettings track;
    track.number = 1;
    track.codecId = "V_MPEG4/ISO/AVC";
    track.codecPrivate = {1, 0x64, 0, 0x28, 0xFF};
    track.language = "ger";
    track.name = "Main\tfeature";
    track.defaultDurationNs = 41'708'333;
    track.video = VideoSettings{1440, 1080, 1920, 1080};
    const EbmlElement e = entry(track);
    EXPECT_EQ(number(e, 0xD7), 1u);    // TrackNumber
    // The UID is not set from the settings, so the test only requires that it is non-zero.
    EXPECT_NE(number(e, 0x73C5), 0u);  // TrackUID
    EXPECT_EQ(number(e, 0x83), 1u);    // TrackType: video
    // isDefault is left unset here and still yields 1. The audio case below sets it to false and
    // gets 0.
    EXPECT_EQ(number(e, 0x88), 1u);    // FlagDefault
    EXPECT_EQ(number(e, 0x9C), 0u);    // FlagLacing
    // The default duration is written as given, in nanoseconds, under 0x23E383.
    EXPECT_EQ(number(e, 0x23E383), 41'708'333u);
    EXPECT_EQ(text(e, 0x536E), "Main feature");  // a tab is no part of a name
    // The given "ger" passes through languageCodes, so 0x22B59C holds the three-letter form and
    // 0x22B59D holds "de".
    EXPECT_EQ(text(e, 0x22B59C), "ger");
    EXPECT_EQ(text(e, 0x22B59D), "de");
    EXPECT_EQ(text(e, 0x86), "V_MPEG4/ISO/AVC");
    EXPECT_EQ(test::ebmlBinary(bytes, child(e, 0x63A2)), track.codecPrivate);
    const EbmlElement video = child(e, 0xE0);
    EXPECT_EQ(number(video, 0xB0), 1440u);
    EXPECT_EQ(number(video, 0xBA), 1080u);
    EXPECT_EQ(number(video, 0x54B0), 1920u);
    EXPECT_EQ(number(video, 0x54BA), 1080u);
    // A track with video settings gets no 0xE1 child.
    EXPECT_FALSE(has(e, 0xE1));
}

TEST_F(TrackEntryTest, AudioAndSubtitleTracks) {
    TrackSettings audio;
    audio.number = 200;  // two bytes as a block's track number
    audio.codecId = "A_DTS";
    audio.isDefault = false;
    audio.audio = AudioSettings{96000, 8, 24};
    // e is reassigned by the later entry call, because the bytes it points into are replaced.
    EbmlElement e = entry(audio);
    EXPECT_EQ(number(e, 0xD7), 200u);
    EXPECT_EQ(number(e, 0x83), 2u);
    EXPECT_EQ(number(e, 0x88), 0u);
    // With no language set, both language elements hold "und".
    EXPECT_EQ(text(e, 0x22B59C), "und");
    EXPECT_EQ(text(e, 0x22B59D), "und");
    // Optional elements whose settings are empty are left out rather than written empty.
    EXPECT_FALSE(has(e, 0x536E)) << "no name";
    EXPECT_FALSE(has(e, 0x63A2)) << "no codec private data";
    EXPECT_FALSE(has(e, 0x23E383)) << "no default duration";
    const EbmlElement settings = child(e, 0xE1);
    // An exact float comparison holds because 96000 is exactly representable in a double.
    EXPECT_EQ(test::ebmlFloat(bytes, child(settings, 0xB5)), 96000.0);
    EXPECT_EQ(number(settings, 0x9F), 8u);
    EXPECT_EQ(number(settings, 0x6264), 24u);

    TrackSettings subtitles;
    subtitles.number = 3;
    subtitles.codecId = "S_HDMV/PGS";
    subtitles.language = "ja";
    e = entry(subtitles);
    // A track with neither video nor audio settings and a subtitle codec gets type 17. It also
    // gets neither settings child.
    EXPECT_EQ(number(e, 0x83), 17u);
    EXPECT_EQ(text(e, 0x22B59C), "jpn");
    EXPECT_FALSE(has(e, 0xE0));
    EXPECT_FALSE(has(e, 0xE1));
}

// Each LPCM format becomes an "A_PCM/INT/LIT" track, and 20-bit input is reported as bit depth 24
// because it is stored in three bytes. The frame size follows from the rate: 48000 Hz for 40 ms is
// 1920 samples per channel, so 16-bit stereo is 1920 × 2 × 2 = 7680 bytes; 96 kHz doubles that to
// 3840 samples.
TEST(PcmTrack, LpcmFormatsAsLittleEndianPcmTracks) {
    const struct {
        LpcmFormat format;
        std::uint32_t bitDepth;
        std::size_t frameBytes;  // 40 ms of converted samples
    } cases[] = {
        {{16, 48000, 2}, 16, 1920 * 2 * 2},
        {{20, 48000, 2}, 24, 1920 * 2 * 3},  // 20 bits in three bytes
        {{24, 96000, 6}, 24, 3840 * 6 * 3},
        {{24, 48000, 8}, 24, 1920 * 8 * 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.format));
        const TrackSettings track = pcmTrack(4, c.format);
        EXPECT_EQ(track.codecId, "A_PCM/INT/LIT");
        EXPECT_EQ(track.number, 4u);
        ASSERT_TRUE(track.audio);
        EXPECT_EQ(track.audio->samplingFrequency, c.format.sampleRate);
        EXPECT_EQ(track.audio->channels, static_cast<std::uint32_t>(c.format.channels));
        EXPECT_EQ(track.audio->bitDepth, c.bitDepth);
        EXPECT_EQ(track.defaultDurationNs, 40'000'000);
        // The generated settings must pass checkTrack without throwing.
        EXPECT_NO_THROW(checkTrack(track));
        EXPECT_EQ(pcmFrameBytes(c.format), c.frameBytes);
        EXPECT_EQ(pcmDurationNs(c.frameBytes, c.format), 40'000'000);
        // A quarter of a frame's bytes gives a quarter of its duration, so the duration scales
        // with the byte count.
        EXPECT_EQ(pcmDurationNs(c.frameBytes / 4, c.format), 10'000'000);
    }
    // 1001 sample periods at 48 kHz: 20.854166... ms, cut to the ns.
    EXPECT_EQ(pcmDurationNs(1001 * 4, {16, 48000, 2}), 20'854'166);
}

}  // namespace
}  // namespace tarnwick::matroska
