/*
 * Checks StreamTable: resetForPass marks every slot empty with -1, clears the first-PTS flags and
 * fills the audio rate tables, but keeps the frame counts. After that, each registration claims a
 * slot for the first code offered, refuses a second code, refuses slots outside the counts, and
 * writes a found line to the report's host when there is one. The name helpers map code ranges to
 * stream names.
 */
#include "ps/stream_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/recording_host.h"

namespace tarnwick {
namespace {

using test::RecordingHost;

// FrameCounts and the two flags are set first, so the test can tell what the reset clears from
// what it keeps.
TEST(StreamTable, PassResetSetsCodesFlagsAndAudioTablesButNotFrameCounts) {
    StreamTable table;
    table.FrameCounts = {7, 9};
    table.firstPtsShown.at(StreamKind::Audio, 3) = true;
    table.firstPtsShown.at(StreamKind::Video, 1) = true;
    table.resetForPass();

    for (StreamCode code : table.codes.of(StreamKind::Video))
        EXPECT_EQ(code, -1);
    for (StreamCode code : table.codes.of(StreamKind::Audio))
        EXPECT_EQ(code, -1);
    for (StreamCode code : table.codes.of(StreamKind::Subpicture))
        EXPECT_EQ(code, -1);
    EXPECT_FALSE(table.firstPtsShown.at(StreamKind::Audio, 3));
    EXPECT_FALSE(table.firstPtsShown.at(StreamKind::Video, 1));
    // The rate tables are filled only by the reset; a fresh table reads 0 here, as the next test
    // shows.
    EXPECT_EQ(table.AudioSampleRates, (std::array<std::int32_t, 4>{48000, 44100, 32000, 0}));
    EXPECT_EQ(table.AudioBitRates[0], 32000);
    EXPECT_EQ(table.AudioBitRates[14], 384000);
    EXPECT_EQ(table.AudioBitRates[18], 640000);
    EXPECT_EQ(table.FrameCounts, (std::array<tarnwick::FrameCount, 2>{7, 9}));
}

// A fresh table reads 0 rather than -1 in its slots, so a new table is not in the empty state;
// each test that registers calls resetForPass first.
TEST(StreamTable, StartsAllZeroBeforeTheFirstPass) {
    StreamTable table;
    EXPECT_EQ(table.codes.at(StreamKind::Video, 0), 0);
    EXPECT_EQ(table.codes.at(StreamKind::Audio, 15), 0);
    EXPECT_EQ(table.AudioSampleRates[0], 0);
}

TEST(StreamTable, RegistrationMessagesInCheckMode) {
    struct Case {
        const char* what;
        // Each case registers one stream the same way, and the call returns true only when it
        // claims a free slot.
        std::function<bool(StreamTable&, const RegistrationReport&)> registerIt;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"MPEG-2", [](auto& t, auto& r) { return t.registerMpeg2Video(1, 0xE1, r); },
         "MPEG-2 video stream 1 found!"},
        {"H.264", [](auto& t, auto& r) { return t.registerH264Video(0, 0xE2, r); },
         "H.264 video stream 0 found!"},
        {"VC-1", [](auto& t, auto& r) { return t.registerVc1Video(1, 0x56, r); },
         "VC-1 video stream 1 found!"},
        {"DD",
         [](auto& t, auto& r) { return t.registerAudio(AudioCoding::DolbyDigital, 1, 0x81, r); },
         "DD audio stream 1 found!"},
        {"DD+",
         [](auto& t, auto& r) {
             return t.registerAudio(AudioCoding::DolbyDigitalPlus, 9, 0xC9, r);
         },
         "DD+ audio stream 9 found!"},
        {"DTS", [](auto& t, auto& r) { return t.registerAudio(AudioCoding::DtsHd, 2, 0x8A, r); },
         "DTS HD audio stream 2 found!"},
        {"LPCM", [](auto& t, auto& r) { return t.registerAudio(AudioCoding::Lpcm, 15, 0xAF, r); },
         "LPCM audio stream 15 found!"},
        {"MLP", [](auto& t, auto& r) { return t.registerAudio(AudioCoding::Mlp, 4, 0xB4, r); },
         "MLP audio stream 4 found!"},
        {"Ext sub", [](auto& t, auto& r) { return t.registerExtendedSubpicture(12, 0x6C, r); },
         "Extended subpicture stream 12 found!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StreamTable table;
        table.resetForPass();
        RecordingHost host;
        // The report carries the host that receives lines and a flag; in the subpicture test,
        // false for that flag drops the first-PTS line.
        const RegistrationReport check{&host, true};
        EXPECT_TRUE(c.registerIt(table, check));
        // The same call on a taken slot returns false and writes no line, which the single
        // expected line below confirms.
        EXPECT_FALSE(c.registerIt(table, check)) << "a second registration of the slot";
        EXPECT_EQ(host.lines, std::vector<std::string>{c.expected});

        StreamTable demuxTable;
        demuxTable.resetForPass();
        // With no host, registration still claims the slot.
        EXPECT_TRUE(c.registerIt(demuxTable, RegistrationReport{nullptr, true}));
    }
}

TEST(StreamTable, SubpictureRegistrationLogsItsFirstPtsOnlyWithDetails) {
    StreamTable table;
    table.resetForPass();
    RecordingHost host;
    // The first PTS is written as eight upper-case hex digits only when the second field is true;
    // the second call, with false, writes just its found line.
    table.registerSubpicture(21, 0x35, 0x0001ABCD, {&host, true});
    table.registerSubpicture(2, 0x22, 0x0001ABCD, {&host, false});
    EXPECT_EQ(host.lines,
              (std::vector<std::string>{"Subpicture stream 21 found!", "   First PTS = 0001ABCD",
                                        "Subpicture stream 2 found!"}));
    EXPECT_EQ(table.codes.at(StreamKind::Subpicture, 21), 0x35);
}

// Whichever code first reaches a slot keeps it, even against another coding, and the refused
// registration writes no line.
TEST(StreamTable, FirstIdOfASlotKeepsItAcrossCodings) {
    StreamTable table;
    table.resetForPass();
    RecordingHost host;
    EXPECT_TRUE(table.registerAudio(AudioCoding::DolbyDigital, 1, 0x81, {&host, true}));
    EXPECT_FALSE(table.registerAudio(AudioCoding::DtsHd, 1, 0x89, {&host, true}));
    EXPECT_EQ(table.codes.at(StreamKind::Audio, 1), 0x81);
    EXPECT_TRUE(table.registerVc1Video(1, 0x56, {&host, true}));
    EXPECT_FALSE(table.registerMpeg2Video(1, 0xE1, {&host, true}));
    EXPECT_EQ(table.codes.at(StreamKind::Video, 1), 0x56);
    EXPECT_EQ(host.lines,
              (std::vector<std::string>{"DD audio stream 1 found!", "VC-1 video stream 1 found!"}));
}

TEST(StreamTable, RegistrationOutsideTheSlotsTouchesNothing) {
    StreamTable table;
    table.resetForPass();
    // Slot -1 and slots 2, 16 and 32 lie just outside the 2 video, 16 audio and 32 subpicture
    // slots, so every one of these calls is refused.
    EXPECT_FALSE(table.registerMpeg2Video(-1, 0xE0, {}));
    EXPECT_FALSE(table.registerVc1Video(2, 0x57, {}));
    EXPECT_FALSE(table.registerAudio(AudioCoding::Lpcm, 16, 0xA0, {}));
    EXPECT_FALSE(table.registerSubpicture(32, 0x20, 0, {}));
    EXPECT_EQ(table.codes.at(StreamKind::Video, 2), -1);
}

// Each code has a name for at most one kind; -1 gives each kind's "No … stream" text, and codes
// just past a range give empty names, e.g. 0xA7 is LPCM while 0xA8 is nothing.
TEST(StreamTable, NameHelpers) {
    struct Case {
        StreamCode code;
        std::string_view video, audio, subpicture;
    };
    const Case cases[] = {
        {-1, "No video stream", "No audio stream", "No subpicture stream"},
        {0x55, "VC-1.stream", "", ""},
        {0x56, "VC-1.stream", "", ""},
        {0x57, "", "", ""},
        {0xE0, "MPEG-2.stream", "", ""},
        {0xE1, "MPEG-2.stream", "", ""},
        {0xE2, "H.264.stream", "", ""},
        {0xE3, "H.264.stream", "", ""},
        {0x80, "", "DD.stream", ""},
        {0x87, "", "DD.stream", ""},
        {0x88, "", "DTSHD.stream", ""},
        {0x8F, "", "DTSHD.stream", ""},
        {0xA0, "", "LPCM.stream", ""},
        {0xA7, "", "LPCM.stream", ""},
        {0xA8, "", "", ""},
        {0xB0, "", "MLP.stream", ""},
        {0xB7, "", "MLP.stream", ""},
        {0xB8, "", "", ""},
        {0xC0, "", "DD+.stream", ""},
        {0xC9, "", "DD+.stream", ""},
        {0xCF, "", "DD+.stream", ""},
        {0x20, "", "", "Subpicture"},
        {0x2F, "", "", "Subpicture"},
        {0x30, "", "", ""},
        {0x35, "", "", ""},
        {0x60, "", "", "Ext.Subpicture"},
        {0x6F, "", "", "Ext.Subpicture"},
        {0x70, "", "", ""},
        {0, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(VideoStreamName(c.code), c.video);
        EXPECT_EQ(AudioStreamName(c.code), c.audio);
        EXPECT_EQ(SubpictureStreamName(c.code), c.subpicture);
    }
}

}  // namespace
}  // namespace tarnwick
