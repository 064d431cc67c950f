/*
 * Tests of the Read EVO command on small EVO files that each test writes. They check the log lines
 * it prints, the status texts, the stream boxes it enables, ticks and captions, the frame counts
 * and the EVObase name it derives. Several tests pin when the command continues from a feature's
 * first file into its second and when it does not, including a folder or a FIFO standing at the
 * second file's name. The ReadEvo fixture turns details off, so the log holds only the
 * found-stream lines. Other tests cover a fast-check stop, a file without streams, a missing
 * source and the time shown with the frame count.
 */
#include "commands/read_evo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/errors.h"
#include "tests/support/disc_fixture.h"
#include "tests/support/system_reasons.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tarnwick {
namespace {

using sample::Bytes;
using sample::operator+;
using sample::operator+=;
using Lines = std::vector<std::string>;

// One picture of MPEG-2 video on stream 0xE0 (slot 0) per unit.
Bytes mpeg2Pictures(int pictures, std::uint8_t substreamId = 0x80) {
    // Each picture is a video unit on 0xE0 with a start-code prefix and 500 filler bytes, then a
    // 300-byte unit on private stream 0xBD with the given substream. Both units carry PTS 9000 +
    // n, so n pictures give n frames in video slot 0. The tests expect 0x80 to be logged as DD
    // audio stream 0 and 0x81 as stream 1.
    sample::EvoMuxer muxer;
    for (int n = 0; n < pictures; ++n) {
        muxer.addUnit({0xE0, {}, {}}, Bytes{0, 0, 1, 0} + sample::filled(500, 0x44), 9000 + n);
        muxer.addUnit({0xBD, substreamId, {}}, sample::filled(300, 0x55), 9000 + n);
    }
    return muxer.bytes();
}

class ReadEvo : public testing::Test, public test::DiscFixture {
  protected:
    // Details are off for every test of this fixture, so no analyser adds lines to the expected
    // logs.
    ReadEvo() { state.options.cbDetails = false; }
    // The fixture's state persists between calls, so a second call starts from what the first one
    // left.
    void readEvo() { readEvoCommand(state, host); }
};

TEST_F(ReadEvo, ContinuesIntoTheSecondFileOfAFeature) {
    // Three pictures with audio 0x80 in the first file and four with 0x81 in the second. Video 0
    // therefore counts 7 frames over both files, while the audio stream moves from slot 0 to slot
    // 1.
    choose(writeEvo("FEATURE_1.EVO", mpeg2Pictures(3, 0x80)));
    writeEvo("FEATURE_2.EVO", mpeg2Pictures(4, 0x81));
    readEvo();
    EXPECT_EQ(host.lines, (Lines{"Opening file FEATURE_1.EVO", "File size: 0 Mbytes.",
                                 "MPEG-2 video stream 0 found!", "DD audio stream 0 found!",
                                 "Continue on FEATURE_2.EVO", "MPEG-2 video stream 0 found!",
                                 "DD audio stream 1 found!", "Done.", "",
                                 "7 frames (0:00:00 s) count in video stream 0.", ""}));
    // The base joins the first file's name with the number of the second file: FEATURE_1 becomes
    // FEATURE_1_2.
    EXPECT_EQ(state.names.EVObase, "FEATURE_1_2");
    // FrameCounts holds one count per video slot, and only slot 0 had pictures.
    EXPECT_EQ(state.streams.FrameCounts, (std::array<tarnwick::FrameCount, 2>{7, 0}));
    // The boxes show the second file's streams: audio 0 was only in the first.
    EXPECT_FALSE(state.boxes.at(StreamKind::Audio, 0).enabled);
    EXPECT_TRUE(state.boxes.at(StreamKind::Audio, 1).enabled &&
                state.boxes.at(StreamKind::Audio, 1).checked);
    EXPECT_EQ(state.boxes.at(StreamKind::Audio, 1).caption, "DD.stream.01");
    // The first status text ends in a space and the second does not; the test pins both exactly.
    EXPECT_EQ(host.status[0], (test::RecordingHost::StatusText{"Reading FEATURE_1.EVO ", 0}));
    EXPECT_EQ(host.status[1], (test::RecordingHost::StatusText{"Reading FEATURE_2.EVO", 0}));
    EXPECT_TRUE(state.boxes.anyChecked());
    // Work is started once for the whole feature, not once per file.
    EXPECT_EQ(host.workStarts, 1);

    host.lines.clear();
    // The second run starts from the base that is already marked and appends _2 again, giving
    // FEATURE_1_2_2.
    readEvo();
    EXPECT_EQ(state.names.EVObase, "FEATURE_1_2_2") << "every run marks the base once more";
}

// What stands at the second file's name; a name that leads to something
// other than a regular file is said to be passed over, since the user asked
// for the whole feature.
enum class Second { None, File, Folder, Fifo };

// Each case writes a first file of 2 pictures and puts the given thing, or nothing, at the second
// name. It then checks that no "Continue on" line appears and that video 0 counts only the first
// file's 2 pictures.
TEST_F(ReadEvo, NoContinuationCases) {
    struct Case {
        const char* what;
        const char* first;
        const char* second;
        Second kind;
        bool continueTicked;
        const char* base;
        std::string passedOver;  // the line that says why; empty: none
    };
    // A passed-over notice is expected only where the command would otherwise have continued, that
    // is with the option ticked and upper case names. A lower case folder, or the option unticked,
    // gives no notice.
    const std::string folderLine = "FEATURE_2.EVO is not a regular file (a folder): not continued.";
    std::vector<Case> cases = {
        {"second file absent", "FEATURE_1.EVO", "FEATURE_2.EVO", Second::None, true, "FEATURE_1",
         ""},
        {"lower case name", "feature_1.evo", "feature_2.evo", Second::File, true, "feature_1", ""},
        {"lower case extension", "FEATURE_1.evo", "FEATURE_2.EVO", Second::File, true, "FEATURE_1",
         ""},
        {"option unticked", "FEATURE_1.EVO", "FEATURE_2.EVO", Second::File, false, "FEATURE_1", ""},
        {"not a first file", "FEATURE_2.EVO", "FEATURE_3.EVO", Second::File, true, "FEATURE_2", ""},
        {"a folder named as the second file", "FEATURE_1.EVO", "FEATURE_2.EVO", Second::Folder,
         true, "FEATURE_1", folderLine},
        {"a folder, the option unticked", "FEATURE_1.EVO", "FEATURE_2.EVO", Second::Folder, false,
         "FEATURE_1", ""},
        {"a folder named as a lower case second file", "feature_1.evo", "feature_2.evo",
         Second::Folder, true, "feature_1", ""},
    };
#ifndef _WIN32
    // mkfifo is POSIX only, so the FIFO case is added outside Windows. Its MOVIE_ names show that
    // continuation is not tied to FEATURE.
    cases.push_back({"a FIFO named as the second file", "MOVIE_1.EVO", "MOVIE_2.EVO", Second::Fifo,
                     true, "MOVIE_1",
                     "MOVIE_2.EVO is not a regular file (a FIFO): not continued."});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::DiscFixture disc;
        disc.state.options.cbDetails = false;
        disc.state.options.cbContinue = c.continueTicked;
        disc.choose(disc.writeEvo(c.first, mpeg2Pictures(2)));
        const std::string second = disc.videoFolder() + "/" + c.second;
        // Second::None writes nothing, so the second name stays absent.
        switch (c.kind) {
            case Second::None:
                break;
            case Second::File:
                disc.writeEvo(c.second, mpeg2Pictures(2));
                break;
            case Second::Folder:
                std::filesystem::create_directory(second);
                break;
            case Second::Fifo:
#ifndef _WIN32
                // ASSERT returns from the whole test on failure, so a failing mkfifo also ends any
                // cases after this one.
                ASSERT_EQ(::mkfifo(second.c_str(), 0600), 0);
#endif
                break;
        }
        EXPECT_NO_THROW(readEvoCommand(disc.state, disc.host));
        EXPECT_EQ(disc.state.names.EVObase, c.base);
        for (const auto& line : disc.host.lines) {
            // rfind with position 0 only matches at the start, so this checks that no line begins
            // with "Continue on".
            EXPECT_EQ(line.rfind("Continue on", 0), std::string::npos);
        }
        EXPECT_EQ(disc.state.streams.FrameCounts[0], 2);
        if (c.passedOver.empty()) {
            EXPECT_TRUE(disc.host.warnings.empty());
            for (const auto& line : disc.host.lines) {
                EXPECT_EQ(line.find("not a regular file"), std::string::npos) << line;
            }
        } else {
            // In the place of "Continue on", after the first file's pass.
            const Lines& lines = disc.host.lines;
            // Index 4 comes right after "Opening file", "File size" and the two "found!" lines of
            // the first pass. Together with the "Done." that follows, this puts the notice where
            // "Continue on" would have stood.
            const auto at = std::find(lines.begin(), lines.end(), c.passedOver);
            ASSERT_NE(at, lines.end());
            EXPECT_EQ(at - lines.begin(), 4) << "after the first file's streams";
            EXPECT_EQ(*(at + 1), "Done.");
            // The notice is also the only warning.
            EXPECT_EQ(disc.host.warnings, Lines{c.passedOver});
        }
    }
}

// Two pictures followed by three read buffers of 0xFF bytes. A fast-check limit of one buffer ends
// the pass early, so the log has neither "Continue on" nor frame-count lines, even though
// FEATURE_2 exists.
TEST_F(ReadEvo, FastCheckStopEndsWithoutContinuationOrFrameCounts) {
    Bytes big = mpeg2Pictures(2);
    big += sample::filled(3 * kReadBufferSize, 0xFF);
    choose(writeEvo("FEATURE_1.EVO", big));
    writeEvo("FEATURE_2.EVO", mpeg2Pictures(2));
    state.fastCheckLimit = kReadBufferSize;
    readEvo();
    EXPECT_EQ(host.lines,
              (Lines{"Opening file FEATURE_1.EVO", "File size: 0 Mbytes.",
                     "MPEG-2 video stream 0 found!", "DD audio stream 0 found!", "Done.", ""}));
    EXPECT_EQ(state.names.EVObase, "FEATURE_1_2") << "marked before the pass";
    // Boxes are still set from the streams found before the stop.
    EXPECT_TRUE(state.boxes.at(StreamKind::Video, 0).checked);
}

// One unit per kind of stream: VC-1 on 0xFD with extension 0x55, MPEG-2 on 0xE1, and substreams
// 0xC0, 0x8B, 0xA7, 0x22, 0x6C and 0x35 of 0xBD. The captions show where each one lands, for
// example 0x8B in DTSHD slot 3, 0xA7 in LPCM slot 7 and 0x6C in Ext.Subpicture slot 12.
TEST_F(ReadEvo, BoxCaptionsFollowTheStreamsFound) {
    sample::EvoMuxer muxer;
    muxer.addUnit({0xFD, {}, 0x55}, sample::filled(100, 1), 100);
    muxer.addUnit({0xE1, {}, {}}, sample::filled(100, 1), 100);
    muxer.addUnit({0xBD, 0xC0, {}}, sample::filled(100, 1), 100);
    muxer.addUnit({0xBD, 0x8B, {}}, sample::filled(100, 1), 100);
    muxer.addUnit({0xBD, 0xA7, {}}, sample::filled(100, 1), 100);
    muxer.addUnit({0xBD, 0x22, {}}, sample::filled(100, 1), 100);
    muxer.addUnit({0xBD, 0x6C, {}}, sample::filled(100, 1), 100);
    muxer.addUnit({0xBD, 0x35, {}}, sample::filled(100, 1), 100);  // slot 21: no box
    choose(writeEvo("MOVIE.EVO", muxer.bytes()));
    readEvo();
    const auto& boxes = state.boxes;
    EXPECT_EQ(boxes.at(StreamKind::Video, 0).caption, "VC-1.stream.0");
    EXPECT_EQ(boxes.at(StreamKind::Video, 1).caption, "MPEG-2.stream.1");
    EXPECT_EQ(boxes.at(StreamKind::Audio, 0).caption, "DD+.stream.00");
    EXPECT_EQ(boxes.at(StreamKind::Audio, 3).caption, "DTSHD.stream.03");
    EXPECT_EQ(boxes.at(StreamKind::Audio, 7).caption, "LPCM.stream.07");
    EXPECT_EQ(boxes.at(StreamKind::Subpicture, 2).caption, "Subpicture.02");
    EXPECT_EQ(boxes.at(StreamKind::Subpicture, 12).caption, "Ext.Subpicture.12");
    // Every enabled audio or subpicture box is also ticked, and every disabled one is unticked.
    // There are five such boxes: 0xC0, 0x8B, 0xA7, 0x22 and 0x6C, since 0x35 has no box.
    int enabled = 0;
    for (StreamKind kind : {StreamKind::Audio, StreamKind::Subpicture}) {
        for (const auto& box : boxes.of(kind)) {
            EXPECT_EQ(box.enabled, box.checked);
            enabled += box.enabled;
        }
    }
    EXPECT_EQ(enabled, 5);
    // Slots without a stream get the empty captions.
    EXPECT_EQ(boxes.at(StreamKind::Audio, 1).caption, "No audio stream");
    EXPECT_EQ(boxes.at(StreamKind::Subpicture, 0).caption, "No subpicture");
}

TEST_F(ReadEvo, AFileWithoutStreams) {
    state.boxes.at(StreamKind::Audio, 4).checked = true;  // ticked by the user before
    // 5000 zero bytes hold no stream, so only the opening, size and Done lines are logged.
    choose(writeEvo("EMPTY.EVO", sample::filled(5000, 0x00)));
    readEvo();
    EXPECT_EQ(host.lines, (Lines{"Opening file EMPTY.EVO", "File size: 0 Mbytes.", "Done.", ""}));
    EXPECT_FALSE(state.boxes.at(StreamKind::Audio, 4).checked)
        << "a box without a stream is unticked";
    EXPECT_FALSE(state.boxes.anyChecked());
}

TEST_F(ReadEvo, MissingSourceEndsWithTheOpenErrorAndBoxesReset) {
    // A box is set up as if by an earlier read, to show that the failed read resets it.
    state.boxes.at(StreamKind::Audio, 0) = {"DD.stream.00", "", true, true};
    choose(videoFolder() + "/FEATURE_1.EVO");
    try {
        readEvo();
        // FAIL returns from the test; reaching it means the command did not throw.
        FAIL() << "no error";
    } catch (const CommandError& error) {
        // The message quotes the path and then the system's own reason for a missing file, which
        // differs by platform; test::noSuchFileReason supplies it.
        EXPECT_EQ(std::string(error.what()), "Cannot open file \"" + videoFolder() +
                                                 "/FEATURE_1.EVO\". " + test::noSuchFileReason());
    }
    EXPECT_EQ(host.lines, Lines{"Opening file FEATURE_1.EVO"});
    // The boxes are reset even though the command ends with an error.
    EXPECT_FALSE(state.boxes.at(StreamKind::Audio, 0).enabled);
    EXPECT_EQ(state.boxes.at(StreamKind::Audio, 0).caption, "No audio stream");
    EXPECT_EQ(host.workStarts, 1) << "the window leaves Read EVO off";
}

TEST_F(ReadEvo, FrameCountLinesUseTwentyFourThousandOver1001) {
    // 959040 pictures last 39999.96 s at 24000/1001 (but 40000.0 s at 23.976).
    choose(writeEvo("LONG.EVO", sample::mpeg2PictureRun(959040)));
    // Fast check off, so the whole file is read and every picture is counted.
    state.options.cbFastCheck = false;
    readEvo();
    ASSERT_GE(host.lines.size(), 2u);
    // Whole seconds are kept by dropping the fraction: 39999.96 s is 11 h 6 min 39 s, shown as
    // 11:06:39, whereas 40000.0 s would show 11:06:40.
    EXPECT_EQ(host.lines[host.lines.size() - 2],
              "959040 frames (11:06:39 s) count in video stream 0.");
    EXPECT_EQ(host.lines.back(), "");
}

}  // namespace
}  // namespace tarnwick
