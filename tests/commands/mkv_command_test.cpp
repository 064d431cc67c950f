#include "commands/mkv_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/file_io.h"
#include "commands/read_evo.h"
#include "sample/sample_disc.h"
#include "tests/framing/audio_frames.h"
#include "tests/matroska/matroska_view.h"
#include "tests/support/disc_fixture.h"
#ifndef _WIN32
#include "tests/support/file_size_limit.h"
#endif

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// The sample disc's feature (VC-1, two Dolby Digital Plus streams, DTS-HD,
// LPCM, MLP, three subpicture streams) in its two files, 8 s in all.
class Mkv : public testing::Test, public test::DiscFixture {
  protected:
    explicit Mkv(int seconds = 8) {
        disc = sample::writeSampleDisc(dir.path() / "disc", seconds);
        state.options.cbDetails = false;
        state.options.eWorkdir = (dir.path() / "out").string();
        fs::create_directories(state.options.eWorkdir);
        choose(disc.feature1.string());
        readEvoCommand(state, host);
        host.lines.clear();
        host.warnings.clear();
    }

    std::string mkvPath() const { return (dir.path() / "out" / "FEATURE_1_2.mkv").string(); }
    test::MatroskaView view() const { return test::viewMatroska(sample::readFile(mkvPath())); }
    std::int64_t lastBlockMs(std::uint64_t track) const {
        std::int64_t last = -1;
        for (const test::ViewBlock& block : view().blocks) {
            if (block.track == track) {
                last = std::max(last, block.timeMs);
            }
        }
        return last;
    }
    std::set<std::uint64_t> tracksWithBlocks() const {
        std::set<std::uint64_t> tracks;
        for (const test::ViewBlock& block : view().blocks) {
            tracks.insert(block.track);
        }
        return tracks;
    }

    sample::SampleDisc disc;
};

TEST_F(Mkv, EveryStreamOfBothFilesBecomesATrack) {
    mkvCommand(state, host);
    EXPECT_EQ(host.lines.front(), "Opening file FEATURE_1.EVO");
    EXPECT_NE(std::find(host.lines.begin(), host.lines.end(), "Creating " + mkvPath()),
              host.lines.end());
    EXPECT_NE(std::find(host.lines.begin(), host.lines.end(), "Continue on FEATURE_2.EVO"),
              host.lines.end());
    EXPECT_EQ(host.lines[host.lines.size() - 2], "Done.");
    EXPECT_EQ(state.filesWritten, std::vector<std::string>{mkvPath()});
    // Video, two DD+, LPCM and three subpicture streams hold whole frames;
    // the sample's DTS-HD and MLP payloads are no frames of their codecs.
    const std::set<std::uint64_t> tracks = tracksWithBlocks();
    for (std::uint64_t number : {1, 2, 3, 5, 7, 8, 9}) {
        EXPECT_TRUE(tracks.count(number)) << number;
    }
    // The file starts with the audio; the first picture follows 3754 ticks
    // later, and the 192nd 191 pictures of 1001/24000 s after it.
    EXPECT_NEAR(lastBlockMs(1), (3754 + 191 * 3753.75) / 90, 1)
        << "the pictures of both files, one after the other";
}

TEST_F(Mkv, OnlyTheTickedStreamsWithTickedStreams) {
    state.boxes.forEach([](StreamKind, int, StreamBox& box) { box.checked = false; });
    state.boxes.at(StreamKind::Audio, 1).checked = true;
    mkvCommand(state, host, tickedStreams(state));
    EXPECT_EQ(tracksWithBlocks(), std::set<std::uint64_t>{1});
}

// Dolby Digital 0x81 and DTS 0x89 give the same audio slot, which holds
// the first of them in the window; the file takes both, each whole.
TEST(MkvStreams, TwoStreamsOfOneSlotBecomeTwoTracks) {
    test::DiscFixture disc;
    sample::EvoMuxer muxer;
    const sample::Bytes ac3 = framing::test::ac3Frame({}, 0x11);      // 32 ms
    const sample::Bytes dts = framing::test::dtsCoreFrame({}, 0x22);  // 512 samples
    for (int n = 0; n < 30; ++n) {
        muxer.addUnit({0xBD, 0x81, {}}, ac3, 90000 + 2880u * static_cast<unsigned>(n));
        muxer.addUnit({0xBD, 0x89, {}}, dts, 90000 + 960u * static_cast<unsigned>(n));
    }
    disc.choose(disc.writeEvo("MOVIE.EVO", muxer.bytes()));
    readEvoCommand(disc.state, disc.host);
    ASSERT_EQ(disc.state.streams.codes.at(StreamKind::Audio, 1), 0x81);
    MkvChoices choices;
    choices.path = (disc.dir.path() / "movie.mkv").string();
    mkvCommand(disc.state, disc.host, choices);
    const test::MatroskaView file = test::viewMatroska(sample::readFile(choices.path));
    std::map<std::uint64_t, std::vector<std::int64_t>> times;
    for (const test::ViewBlock& block : file.blocks) {
        times[block.track].push_back(block.timeMs);
    }
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(times[1].size(), 30u) << "the slot's own stream";
    EXPECT_EQ(times[2].size(), 30u) << "the other stream of the slot";
    EXPECT_EQ(times[1][1], 32);
    EXPECT_EQ(times[2][3], 32) << "three DTS frames of 10.67 ms";
}

// 20 s: more than the 4 MiB of a progress step in the first file.
class LongerMkv : public Mkv {
  protected:
    LongerMkv() : Mkv(20) {}
};

TEST_F(LongerMkv, ACancelEndsAWholeFileOfWhatWasRead) {
    host.onProgressStep = [&] { state.CancelRequested = true; };
    mkvCommand(state, host);
    const std::string stopped =
        "Stopped before the end: " + mkvPath() + " holds what was read, and is whole.";
    EXPECT_NE(std::find(host.lines.begin(), host.lines.end(), stopped), host.lines.end());
    EXPECT_NE(std::find(host.warnings.begin(), host.warnings.end(), stopped), host.warnings.end());
    const test::MatroskaView file = view();  // throws for a file that is not whole
    EXPECT_FALSE(file.cues.empty());
    const std::int64_t lastPicture = lastBlockMs(1);
    EXPECT_GT(lastPicture, 1000);
    EXPECT_LT(lastPicture, 9000) << "the first file holds about 10 s";
}

TEST_F(Mkv, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
    const sample::Bytes source = sample::readFile(disc.feature2.string());
    MkvChoices choices;
    choices.path = disc.feature2.string();
    EXPECT_THROW(mkvCommand(state, host, choices), CommandError);
    EXPECT_EQ(sample::readFile(disc.feature2.string()), source);
    EXPECT_TRUE(state.filesWritten.empty());
}

#ifndef _WIN32  // a file size limit is POSIX's
TEST_F(Mkv, AFullDiskIsAStreamWriteErrorAndLeavesNoFileThatLooksWhole) {
    try {
        const test::FileSizeLimit limit(256 << 10);
        mkvCommand(state, host);
        FAIL() << "no error";
    } catch (const CommandError& error) {
        EXPECT_STREQ(error.what(), "Stream write error");
    }
    EXPECT_THROW(view(), std::runtime_error) << "no EBML header: no Matroska file";
    EXPECT_NO_THROW(InputFile again(disc.feature1.string()));
    EXPECT_EQ(host.passesEnded, host.passesStarted);
}
#endif

}  // namespace
}  // namespace tarnwick
