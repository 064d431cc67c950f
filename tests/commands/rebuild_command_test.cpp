/*
 * Tests of the Rebuild command. It writes a chosen EVO file, or a feature spread over FEATURE_1
 * and FEATURE_2, into one .rebuilt.EVO file in the work folder. Packs of unticked streams are left
 * out, and the remaining streams and the navigation packs' bounds are renumbered. Twin builds a
 * source together with the bytes a rebuild must produce, and expectSamePacks compares them pack by
 * pack. The fixture runs Read EVO first and then clears the recording host, so the checks see only
 * the rebuild's lines, statuses and pass counts.
 */
#include "commands/rebuild_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/file_io.h"
#include "base/paths.h"
#include "commands/read_evo.h"
#include "commands/read_xpl.h"
#include "tests/support/disc_fixture.h"
#include "tests/support/symbolic_link.h"
#include "tests/support/system_reasons.h"
#ifndef _WIN32
#include "tests/support/file_size_limit.h"
#endif

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using sample::Bytes;
using sample::operator+;
using sample::operator+=;
using sample::StreamSpec;
using Lines = std::vector<std::string>;
using Status = test::RecordingHost::StatusText;

// Used to turn a byte offset into a pack number and an offset within that pack.
constexpr std::size_t kPack = sample::kPackSize;

// VC-1 on stream 0xFD is identified by its extension id, other video by its stream id, and audio
// and subpictures by their substream of private stream 0xBD.
StreamSpec vc1(std::uint8_t extension) {
    return {0xFD, {}, extension};
}
StreamSpec video(std::uint8_t streamId) {
    return {streamId, {}, {}};
}
StreamSpec substream(std::uint8_t id) {
    return {0xBD, id, {}};
}

// A source of whole packs and, beside it, the file that a rebuild must write
// from it: the same packs under their new identifiers and bounds, without
// the packs that are left out.
struct Twin {
    // Packs as the disc holds them.
    Bytes source;
    // The bytes the rebuild must write for source.
    Bytes rebuilt;
    // SCR of the last pack added; each pack raises it by 600 and takes PTS scr + 9000, so every
    // pack's timing differs.
    std::uint64_t scr = 0;

    // `renamed` is the stream as the rebuilt file carries it; none: left out.
    void pack(const StreamSpec& stream, const std::optional<StreamSpec>& renamed) {
        scr += 600;
        // The payload is seeded by scr / 600, which is 1 for the first pack and rises by one per
        // pack, so a pack written in the wrong place shows up as different bytes.
        const Bytes data = sample::counting(1500, static_cast<std::uint8_t>(scr / 600));
        source += sample::streamPack(stream, data, scr + 9000, scr);
        // Both files carry the same payload and timing; only the stream identifiers may differ.
        if (renamed) {
            rebuilt += sample::streamPack(*renamed, data, scr + 9000, scr);
        }
    }
    // The same entries go into both files. The source pack gets the source's audio and video
    // bounds, the rebuilt pack the renumbered ones.
    void navigation(int sourceAudio, int sourceVideo, int audio, int video) {
        scr += 600;
        const std::vector<std::uint8_t> entries = {0xBD, 0xFD};
        source += sample::navigationPack(sourceAudio, sourceVideo, entries, scr);
        rebuilt += sample::navigationPack(audio, video, entries, scr);
    }
};

// Compares pack by pack, so that a failure names the first pack that differs.
void expectSamePacks(const Bytes& written, const Bytes& expected) {
    // Sizes are compared on their own so that a shorter output still fails; the byte loop only
    // covers the common length.
    EXPECT_EQ(written.size(), expected.size());
    const std::size_t size = std::min(written.size(), expected.size());
    for (std::size_t at = 0; at < size; ++at) {
        if (written[at] != expected[at]) {
            // Stops at the first differing byte so that one shifted pack does not flood the log
            // with failures.
            ADD_FAILURE() << "pack " << at / kPack << " differs at byte " << at % kPack;
            return;
        }
    }
}

// Runs a test step in another current folder and comes back, also when the
// step fails.
class CurrentFolder {
  public:
    // before_ is initialised before the body changes folder, because members are initialised
    // first.
    explicit CurrentFolder(const fs::path& folder) : before_(fs::current_path()) {
        fs::current_path(folder);
    }
    // Restoring in the destructor puts the process's folder back even when an ASSERT returns
    // early. Copying is deleted so that only one object restores it.
    ~CurrentFolder() { fs::current_path(before_); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

  private:
    fs::path before_;
};

bool contains(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class Rebuild : public testing::Test, public test::DiscFixture {
  protected:
    // Output goes to an out folder inside the fixture's temporary folder. It is created up front
    // because a missing output folder is an error case of its own.
    Rebuild() {
        state.options.cbDetails = false;
        state.options.eWorkdir = outputFolder();
        fs::create_directories(outputFolder());
    }
    std::string outputFolder() const { return (dir.path() / "out").string(); }
    std::string output(const std::string& name) const {
        return outputFolder() + kPathSeparator + name;
    }
    void readEvo() {
        readEvoCommand(state, host);
        // The fresh host drops Read EVO's lines, statuses and counters, so every check afterwards
        // sees the rebuild alone.
        host = test::RecordingHost();
    }
};

// Three rounds of a navigation pack and six streams. With DD+ 0xC0 and subpicture 0x20 unticked,
// the rest are numbered by first appearance: DD+ 0xC1 becomes audio 0 (0xC0), DTS-HD 0x8A becomes
// audio 1 (0x89), and subpicture 0x21 becomes 0x20. The navigation bounds go from 5 audio and 1
// video to 2 and 1.
TEST_F(Rebuild, TheWorkedExamplePackForPack) {
    Twin twin;
    for (int round = 0; round < 3; ++round) {
        twin.navigation(5, 1, 2, 1);
        twin.pack(vc1(0x55), vc1(0x55));
        twin.pack(substream(0xC0), std::nullopt);
        twin.pack(substream(0xC1), substream(0xC0));
        twin.pack(substream(0x8A), substream(0x89));
        twin.pack(substream(0x20), std::nullopt);
        twin.pack(substream(0x21), substream(0x20));
    }
    choose(writeEvo("FEATURE.EVO", twin.source));
    readEvo();
    state.boxes.at(StreamKind::Audio, 0).checked = false;       // Dolby Digital Plus 0xC0
    state.boxes.at(StreamKind::Subpicture, 0).checked = false;  // subpicture 0x20
    rebuildCommand(state, host);

    expectSamePacks(sample::readFile(output("FEATURE.rebuilt.EVO")), twin.rebuilt);
    EXPECT_EQ(host.lines, (Lines{"Opening file FEATURE.EVO", "File size: 0 Mbytes.",
                                 "Creating " + output("FEATURE.rebuilt.EVO"), "Done.", ""}));
    // Panel 0 passes through Opening, the file being rebuilt and Ready, and panel 1 is cleared
    // last.
    EXPECT_EQ(host.status,
              (std::vector<Status>{
                  {"Opening", 0}, {"Rebuilding FEATURE.EVO", 0}, {"Ready", 0}, {"", 1}}));
    EXPECT_EQ(host.passesStarted, 1);
    EXPECT_EQ(host.passesEnded, 1);
    EXPECT_EQ(host.passesEnded, host.passesStarted);
    EXPECT_EQ(host.workStarts, 1);
    EXPECT_TRUE(state.DemuxRunning);
    // For a single file the rebuild leaves EVObase unmarked.
    EXPECT_EQ(state.names.EVObase, "FEATURE");
}

// The playlist sits in ADV_OBJ next to the video folder. Read XPL extends audio slot 1's caption
// (0xC1) with .cc. Unticking that box drops 0xC1, while 0xC0 stays 0xC0 and DTS-HD 0x8A becomes
// audio 1 (0x89).
TEST_F(Rebuild, AfterReadXplTheUntickedStreamIsLeftOut) {
    // Read EVO, then Read XPL captions the boxes from the playlist, then the
    // user unticks the commentary: the rebuild still knows its stream.
    Twin twin;
    for (int round = 0; round < 3; ++round) {
        twin.navigation(3, 1, 2, 1);
        twin.pack(vc1(0x55), vc1(0x55));
        twin.pack(substream(0xC0), substream(0xC0));
        twin.pack(substream(0xC1), std::nullopt);
        twin.pack(substream(0x8A), substream(0x89));
        twin.pack(substream(0x20), substream(0x20));
    }
    choose(writeEvo("FEATURE_1.EVO", twin.source));
    const std::string playlist =
        "<Playlist>\n"
        "<VideoAttributeItem index=\"1\" codec=\"VC-1\"/>\n"
        "<AudioAttributeItem index=\"1\" codec=\"DD+\"/>\n"
        "<AudioAttributeItem index=\"2\" codec=\"DTS-HD\"/>\n"
        "<SubpictureAttributeItem index=\"1\" codec=\"2bitRLE\"/>\n"
        "<Title id=\"Main\">\n"
        "<Clip src=\"FEATURE_1.MAP\">\n"
        "<Video track=\"1\" mediaAttr=\"1\"/>\n"
        "<Audio streamNumber=\"1\" mediaAttr=\"1\" description=\"en\"/>\n"
        "<Audio streamNumber=\"2\" mediaAttr=\"1\" description=\"cc\"/>\n"
        "<Audio streamNumber=\"3\" mediaAttr=\"2\" description=\"fr\"/>\n"
        "<Subtitle streamNumber=\"1\" mediaAttr=\"1\" description=\"en\"/>\n"
        "</Clip>\n</Title>\n</Playlist>\n";
    sample::writeFile((dir.path() / "ADV_OBJ" / "VPLST000.XPL").string(),
                      Bytes(playlist.begin(), playlist.end()));
    readEvo();
    readXplCommand(state, host);
    // ASSERT stops the test here so that a different caption cannot lead to unticking the wrong
    // stream.
    ASSERT_EQ(state.boxes.at(StreamKind::Audio, 1).caption, "DD+.stream.01.cc");
    state.boxes.at(StreamKind::Audio, 1).checked = false;
    rebuildCommand(state, host);
    expectSamePacks(sample::readFile(output("FEATURE_1.rebuilt.EVO")), twin.rebuilt);
}

// All found boxes stay ticked, so no pack is dropped. In the first case every stream already has
// the number of its first appearance, and the output equals the source byte for byte. In the
// second case 0xC3, 0x8D and 0xC1 become audio 0, 1 and 2 (0xC0, 0x89, 0xC2), subpictures 0x2A and
// 0x25 become 0x20 and 0x21, video 0xE1 becomes 0xE0, and the bounds drop from 7 audio to 3.
TEST_F(Rebuild, WithEveryFoundStreamTickedOnlyIdentifiersAndBoundsChange) {
    struct Step {
        StreamSpec source;
        StreamSpec rebuilt;
    };
    struct Case {
        const char* what;
        std::vector<Step> firstAppearance;
        int sourceAudioBound, sourceVideoBound, audioBound, videoBound;
        bool identical;
    };
    const Case cases[] = {
        {"numbered 0, 1, 2 by first appearance already",
         {{vc1(0x55), vc1(0x55)},
          {video(0xE3), video(0xE3)},
          {substream(0xC0), substream(0xC0)},  // audio 0, 1, 2, 3 and 4, each
          {substream(0x81), substream(0x81)},  // within its coding's range
          {substream(0x8A), substream(0x8A)},
          {substream(0xC3), substream(0xC3)},
          {substream(0xA4), substream(0xA4)},
          {substream(0x20), substream(0x20)},
          {substream(0x21), substream(0x21)},
          {substream(0x22), substream(0x22)}},
         5,
         2,
         5,
         2,
         true},
        {"numbered out of order",
         {{substream(0xC3), substream(0xC0)},
          {substream(0x2A), substream(0x20)},
          {substream(0x8D), substream(0x89)},
          {video(0xE1), video(0xE0)},
          {substream(0xC1), substream(0xC2)},
          {substream(0x25), substream(0x21)}},
         7,
         1,
         3,
         1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Twin twin;
        for (int round = 0; round < 2; ++round) {
            twin.navigation(c.sourceAudioBound, c.sourceVideoBound, c.audioBound, c.videoBound);
            for (const Step& step : c.firstAppearance) {
                twin.pack(step.source, step.rebuilt);
            }
        }
        choose(writeEvo("MOVIE.EVO", twin.source));
        readEvo();
        rebuildCommand(state, host);
        const Bytes written = sample::readFile(output("MOVIE.rebuilt.EVO"));
        expectSamePacks(written, twin.rebuilt);
        // The identical flag tells whether the rebuild must leave the file byte for byte as it
        // was.
        EXPECT_EQ(written == twin.source, c.identical);
    }
}

TEST_F(Rebuild, OutputNamesOfASingleFile) {
    Twin twin;
    twin.pack(vc1(0x55), vc1(0x55));
    choose(writeEvo("FEATURE_1.EVO", twin.source));
    readEvo();
    const std::string folder = outputFolder();
    struct Case {
        std::string workdir;
        std::string name;
    };
    // A trailing separator in the work folder does not double the separator in the name. An empty
    // work folder gives a bare name, resolved against the current folder.
    const Case cases[] = {
        {folder, output("FEATURE_1.rebuilt.EVO")},
        {folder + kPathSeparator, output("FEATURE_1.rebuilt.EVO")},
        {"", "FEATURE_1.rebuilt.EVO"},  // in the current folder
    };
    // The current folder is the fixture's folder for the loop, so the bare name is both written
    // and read back there.
    const CurrentFolder inside(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.workdir);
        // Removing the earlier output makes each case prove that it wrote its own file.
        fs::remove(output("FEATURE_1.rebuilt.EVO"));
        state.options.eWorkdir = c.workdir;
        host.lines.clear();
        rebuildCommand(state, host);
        ASSERT_GE(host.lines.size(), 3u);
        // The third line, after the opening and size lines, names the output as built from the
        // work folder.
        EXPECT_EQ(host.lines[2], "Creating " + c.name);
        EXPECT_EQ(sample::readFile(c.name), twin.rebuilt);
    }
    EXPECT_EQ(state.names.EVObase, "FEATURE_1");
}

TEST_F(Rebuild, AFeatureInTwoFilesGoesIntoOneOutput) {
    Twin first;
    first.navigation(1, 1, 2, 1);
    first.pack(vc1(0x55), vc1(0x55));
    first.pack(substream(0xC2), substream(0xC0));
    first.pack(substream(0x22), substream(0x20));
    // DTS-HD first appears in the second file, in front of the stream that
    // the first file numbered: it takes the next free number.
    Twin second;
    // Carrying the clock over keeps the SCRs rising across the joined expected bytes.
    second.scr = first.scr;
    second.navigation(2, 1, 2, 1);
    second.pack(vc1(0x55), vc1(0x55));
    second.pack(substream(0x8B), substream(0x89));
    second.pack(substream(0xC2), substream(0xC0));
    second.pack(substream(0x22), substream(0x20));
    choose(writeEvo("FEATURE_1.EVO", first.source));
    writeEvo("FEATURE_2.EVO", second.source);
    readEvo();  // follows into FEATURE_2.EVO: EVObase becomes FEATURE_1_2
    ASSERT_EQ(state.names.EVObase, "FEATURE_1_2");

    // With continuation the rebuild adds one more _2 mark to the output name only, so base
    // FEATURE_1_2 gives FEATURE_1_2_2.
    const std::string joined = output("FEATURE_1_2_2.rebuilt.EVO");
    rebuildCommand(state, host);
    // "Creating" comes before "Continue on": one output is opened before the second file is read.
    EXPECT_EQ(host.lines, (Lines{"Opening file FEATURE_1.EVO", "File size: 0 Mbytes.",
                                 "Creating " + joined, "Continue on FEATURE_2.EVO", "Done.", ""}));
    EXPECT_EQ(host.status, (std::vector<Status>{{"Opening", 0},
                                                {"Rebuilding FEATURE_1.EVO", 0},
                                                {"Rebuilding FEATURE_2.EVO", 0},
                                                {"Ready", 0},
                                                {"", 1}}));
    expectSamePacks(sample::readFile(joined), first.rebuilt + second.rebuilt);
    EXPECT_EQ(state.names.EVObase, "FEATURE_1_2") << "the mark goes on the output name only";

    // A second run numbers afresh and replaces the output with the same bytes.
    rebuildCommand(state, host);
    expectSamePacks(sample::readFile(joined), first.rebuilt + second.rebuilt);

    // With Continue off only the first file is rebuilt, and the name takes no extra mark, giving
    // FEATURE_1_2.rebuilt.EVO.
    state.options.cbContinue = false;
    host.lines.clear();
    rebuildCommand(state, host);
    EXPECT_FALSE(contains(host.lines, "Continue on FEATURE_2.EVO"));
    expectSamePacks(sample::readFile(output("FEATURE_1_2.rebuilt.EVO")), first.rebuilt);
}

// 12 MiB of packs in rounds of five: navigation, VC-1, DD+ 0xC0 (unticked),
// DD+ 0xC1, DTS-HD 0x8A. `switched(i)` tells whether pack i comes after the
// boxes changed.
Twin roundsOfFive(int packs, const std::function<bool(int)>& switched) {
    // Packs cycle by i % 5. After the switch the navigation's video bound drops to 0 and VC-1 and
    // 0xC1 are left out. 0xC0 then becomes audio 2 (0xC2), since 0xC1 and 0x8A already hold 0 and
    // 1. DTS-HD stays 0x89 throughout.
    Twin twin;
    for (int i = 0; i < packs; ++i) {
        const bool after = switched(i);
        switch (i % 5) {
            case 0:
                twin.navigation(3, 1, 2, after ? 0 : 1);
                break;
            case 1:
                twin.pack(vc1(0x55), after ? std::nullopt : std::optional(vc1(0x55)));
                break;
            case 2:  // ticked when the boxes change: the third audio number
                twin.pack(substream(0xC0), after ? std::optional(substream(0xC2)) : std::nullopt);
                break;
            case 3:
                twin.pack(substream(0xC1), after ? std::nullopt : std::optional(substream(0xC0)));
                break;
            case 4:
                twin.pack(substream(0x8A), substream(0x89));
                break;
        }
    }
    return twin;
}

// The number of packs that make 4 MiB, the distance between progress steps in these tests; 2048
// packs in 4 MiB means 2 KiB per pack.
constexpr int kPacksIn4MiB = 2048;

TEST_F(Rebuild, BoxesChangedAtAProgressPointTakeEffectFromThatPack) {
    // The pack that ends at 4 MiB is decided after the face handled input.
    const Twin twin = roundsOfFive(3 * kPacksIn4MiB, [](int i) { return i >= kPacksIn4MiB - 1; });
    choose(writeEvo("FEATURE_1.EVO", twin.source));
    readEvo();
    state.boxes.at(StreamKind::Audio, 0).checked = false;
    // At the first progress step, video 0 and audio 1 (0xC1) are unticked and audio 0 (0xC0) is
    // ticked. Every step also advances the host's clock.
    host.onProgressStep = [&] {
        if (host.progressSteps == 1) {
            state.boxes.at(StreamKind::Video, 0).checked = false;
            state.boxes.at(StreamKind::Audio, 1).checked = false;
            state.boxes.at(StreamKind::Audio, 0).checked = true;
        }
        // 1/1440 of a day is 60 seconds.
        host.clockDays += 1.0 / 1440;  // a minute per 4 MiB
    };
    rebuildCommand(state, host);

    expectSamePacks(sample::readFile(output("FEATURE_1.rebuilt.EVO")), twin.rebuilt);
    // Keeps only the non-empty panel-1 texts, which are the progress lines.
    std::vector<Status> progress;
    for (const Status& status : host.status) {
        if (status.panel == 1 && !status.text.empty()) {
            progress.push_back(status);
        }
    }
    EXPECT_EQ(progress,
              (std::vector<Status>{
                  {"Rebuilding FEATURE_1.EVO 4/12 Mbytes, Remaining time: 0:00:01", 1},
                  {"Rebuilding FEATURE_1.EVO 8/12 Mbytes, Remaining time: 0:00:31", 1},
                  {"Rebuilding FEATURE_1.EVO 12/12 Mbytes, Remaining time: 0:00:01", 1}}));
}

// The source is two blocks of 4 MiB plus 100 packs, with the same bytes repeated as FEATURE_2.
// Read EVO runs with Continue off, and Continue is ticked only for the rebuild, whose output name
// still takes the _2 mark.
TEST_F(Rebuild, CancelEndsTheOutputWithTheCurrentPack) {
    const Twin whole = roundsOfFive(2 * kPacksIn4MiB + 100, [](int) { return false; });
    const Twin upTo4MiB = roundsOfFive(kPacksIn4MiB, [](int) { return false; });
    choose(writeEvo("FEATURE_1.EVO", whole.source));
    writeEvo("FEATURE_2.EVO", whole.source);
    state.options.cbContinue = false;
    readEvo();
    state.boxes.at(StreamKind::Audio, 0).checked = false;
    state.options.cbContinue = true;
    // Cancelling at the first progress step ends the output with the pack that completes the first
    // 4 MiB. The output therefore equals the first 2048 packs rebuilt, and the second file is
    // never started.
    host.onProgressStep = [&] { state.CancelRequested = true; };
    rebuildCommand(state, host);

    expectSamePacks(sample::readFile(output("FEATURE_1_2.rebuilt.EVO")), upTo4MiB.rebuilt);
    EXPECT_EQ(host.progressSteps, 1);
    EXPECT_FALSE(contains(host.lines, "Continue on FEATURE_2.EVO"));
    ASSERT_GE(host.lines.size(), 2u);
    EXPECT_EQ(host.lines[host.lines.size() - 2], "Done.");
    EXPECT_EQ(host.status.back(), (Status{"", 1}));
    // Every pass that was started is ended, even when cancelled.
    EXPECT_EQ(host.passesEnded, host.passesStarted);
}

// 300 DD+ 0xC1 packs renamed 0xC0, with a pack-sized run of zeros after pack 150 that is missing
// from the expected output. The source then ends with the first 1000 bytes of one more pack, which
// the output carries rewritten.
TEST_F(Rebuild, BlocksWithoutAPackStartCodeAndALastShortBlock) {
    // Over several read blocks: whole packs, a damaged block in between, and
    // a file that ends in the middle of a pack.
    Twin twin;
    for (int i = 0; i < 300; ++i) {
        twin.pack(substream(0xC1), substream(0xC0));
        if (i == 150) {
            twin.source += sample::filled(kPack, 0x00);
        }
    }
    Twin tail;
    tail.scr = twin.scr;
    tail.pack(substream(0xC1), substream(0xC0));
    const Bytes source = twin.source + Bytes(tail.source.begin(), tail.source.begin() + 1000);
    // The source must span more than two read buffers so that block boundaries are crossed.
    ASSERT_GT(source.size(), 2 * kReadBufferSize);
    choose(writeEvo("MOVIE.EVO", source));
    readEvo();
    rebuildCommand(state, host);
    expectSamePacks(sample::readFile(output("MOVIE.rebuilt.EVO")),
                    twin.rebuilt + Bytes(tail.rebuilt.begin(), tail.rebuilt.begin() + 1000));
}

TEST_F(Rebuild, FilesThatCannotBeOpenedOrCreated) {
    const std::string folder = outputFolder();
    struct Case {
        const char* what;
        std::string source;  // as chosen; empty: no source chosen yet
        std::string workdir;
        std::string error;
        Lines lines;
    };
    const std::string missing = videoFolder() + "/FEATURE_1.EVO";
    const std::string present = writeEvo("MOVIE.EVO", sample::navigationPack(0, 0));
    const Case cases[] = {
        {"no source chosen",
         "",
         folder,
         "Cannot open file \"\". " + test::emptyNameReason(),
         {"Opening file "}},
        {"missing source",
         missing,
         folder,
         "Cannot open file \"" + missing + "\". " + test::noSuchFileReason(),
         {"Opening file FEATURE_1.EVO"}},
        {"missing output folder",
         present,
         output("missing"),
         "Cannot create file \"" + output("missing") + kPathSeparator + "MOVIE.rebuilt.EVO\". " +
             test::noSuchFolderReason(),
         {"Opening file MOVIE.EVO", "File size: 0 Mbytes."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty source keeps the earlier choice, which is none in the first case.
        if (!c.source.empty()) {
            choose(c.source);
        }
        state.options.eWorkdir = c.workdir;
        host.lines.clear();
        try {
            rebuildCommand(state, host);
            ADD_FAILURE() << "no error";
        } catch (const CommandError& error) {
            EXPECT_EQ(error.what(), c.error);
        }
        EXPECT_EQ(host.lines, c.lines);
        // Each error comes before "Rebuilding", so the last status stays "Opening".
        EXPECT_EQ(host.status.back(), (Status{"Opening", 0}));
        // No output file is left behind by any failing case.
        EXPECT_TRUE(fs::is_empty(folder));
        EXPECT_NO_THROW(InputFile again(present)) << "the source was released";
    }
}

// File size limits and attribute files are POSIX's.
#ifndef _WIN32
TEST_F(Rebuild, AFullDiskIsAStreamWriteErrorAndTheSourceIsUntouched) {
    Twin twin;
    for (int i = 0; i < 1000; ++i) {  // more than the output's buffer
        twin.pack(vc1(0x55), vc1(0x55));
    }
    choose(writeEvo("FEATURE_1.EVO", twin.source));
    readEvo();
    try {
        // The limit lives only inside the try block, so its scope has ended before the source is
        // read back.
        const test::FileSizeLimit limit(100 << 10);
        rebuildCommand(state, host);
        FAIL() << "no error";
    } catch (const CommandError& error) {
        EXPECT_STREQ(error.what(), "Stream write error");
    }
    // The source keeps its bytes and can be opened again after the failed write.
    EXPECT_EQ(sample::readFile(state.options.eEVOfile), twin.source);
    EXPECT_NO_THROW(InputFile again(state.options.eEVOfile));
    EXPECT_EQ(host.passesEnded, host.passesStarted);
    EXPECT_FALSE(contains(host.lines, "Done."));
}

TEST_F(Rebuild, AFileThatEndsBeforeItsSizeEndsThePassWithAnError) {
    // Attribute files report a size of a page and hold a few bytes.
    const std::string attribute = "/sys/devices/system/cpu/online";
    std::error_code error;
    // The test needs a file that reports a size of 4096 but yields fewer bytes; any other size, or
    // an error, skips the test.
    if (fs::file_size(attribute, error) != 4096 || error) {
        GTEST_SKIP() << "no attribute file that reports more than it holds";
    }
    choose(attribute);
    try {
        rebuildCommand(state, host);
        FAIL() << "no error";
    } catch (const CommandError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Read error in file \"" + attribute + "\". The file ended before its size");
    }
    EXPECT_FALSE(contains(host.lines, "Done."));
    EXPECT_EQ(host.passesEnded, host.passesStarted);
}

#endif  // _WIN32

// The output name is made a hard or symbolic link to the source or to the second file. The command
// must refuse before logging anything, and the linked files must keep their bytes. The second-file
// cases tick Continue, so FEATURE_2.EVO is read and the output takes the _2 mark.
TEST_F(Rebuild, RefusesAnOutputThatIsAFileItReads) {
    Twin twin;
    twin.pack(vc1(0x55), vc1(0x55));
    const std::string first = writeEvo("FEATURE_1.EVO", twin.source);
    const std::string second = writeEvo("FEATURE_2.EVO", twin.source + twin.source);
    choose(first);
    struct Case {
        const char* what;
        std::string outputName;
        std::string target;
        bool cbContinue;
        bool hardLink;
    };
    const Case cases[] = {
        {"the source, hard linked", output("FEATURE_1.rebuilt.EVO"), first, false, true},
        {"the second file, hard linked", output("FEATURE_1_2.rebuilt.EVO"), second, true, true},
        {"the source", output("FEATURE_1.rebuilt.EVO"), first, false, false},
        {"the second file", output("FEATURE_1_2.rebuilt.EVO"), second, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.hardLink) {
            fs::create_hard_link(c.target, c.outputName);
        } else if (!test::makeSymbolicLink(c.target, c.outputName)) {
            // GTEST_SKIP returns from the test, so where symbolic links cannot be made the
            // remaining cases are skipped too.
            GTEST_SKIP() << test::kNoSymbolicLinks;
        }
        state.options.cbContinue = c.cbContinue;
        host.lines.clear();
        try {
            rebuildCommand(state, host);
            ADD_FAILURE() << "no error";
        } catch (const CommandError& error) {
            EXPECT_EQ(error.what(), "Cannot create file \"" + c.outputName +
                                        "\". It is the file \"" + c.target +
                                        "\" that the rebuild reads.");
        }
        EXPECT_TRUE(host.lines.empty()) << "refused before it starts";
        // Removing the link, not its target, frees the name for the next case.
        fs::remove(c.outputName);
    }
    EXPECT_EQ(sample::readFile(first), twin.source);
    EXPECT_EQ(sample::readFile(second), twin.source + twin.source);
}

}  // namespace
}  // namespace tarnwick
