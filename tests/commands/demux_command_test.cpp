/*
 * Tests the demux command on synthetic EVO files. manyStreams packs pseudo-random units of eight
 * stream kinds through sample::EvoMuxer and keeps each stream's expected elementary bytes. The
 * tests usually run readEvoCommand first, which fills state.boxes. They then tick or untick boxes,
 * set options and call demuxCommand. After that they compare the output files, the host's log
 * lines and the state the demux leaves: names, demuxedOutputs and frame counts. The cases cover
 * output naming, continuing onto a second file, cancelling, refusing output names before anything
 * is created, a full disk, damaged input, and streams that start after the fast read's limit.
 */
#include "commands/demux_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/file_io.h"
#include "base/paths.h"
#include "commands/read_evo.h"
#include "tests/support/disc_fixture.h"
#include "tests/support/symbolic_link.h"
#ifndef _WIN32
#include "tests/support/file_size_limit.h"
#endif
#include "tests/support/late_streams.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using sample::Bytes;
using sample::operator+;
using sample::operator+=;
using Lines = std::vector<std::string>;

// Elementary streams of every kind, cut into units and packed. Packs that
// straddle the 256 KiB read blocks cut some payloads in two chunks.
struct Streams {
    // Keyed by the part of an output name after the base, for example "DD.stream.00.mpa". A test
    // looks up output("MOVIE." + key).
    std::map<std::string, Bytes> elementary;  // by caption and extension
    Bytes file;
};

// Builds a file of `units` rounds. In each round every kind gets one unit of its own size, filled
// by a linear congruential generator from `seed`, so the same seed always gives the same file.
// Each unit's bytes are also appended to that kind's expected elementary stream.
Streams manyStreams(int units, std::uint32_t seed) {
    struct Kind {
        sample::StreamSpec stream;
        const char* caption;
        std::size_t unitSize;
    };
    const Kind kinds[] = {
        {{0xFD, {}, 0x55}, "VC-1.stream.0.mpv", 7001},
        {{0xE1, {}, {}}, "MPEG-2.stream.1.mpv", 3333},
        {{0xBD, 0x80, {}}, "DD.stream.00.mpa", 1792},
        {{0xBD, 0x89, {}}, "DTSHD.stream.01.mpa", 2013},
        {{0xBD, 0xC2, {}}, "DD+.stream.02.mpa", 1536},
        {{0xBD, 0xA3, {}}, "LPCM.stream.03.mpa", 2000},
        {{0xBD, 0xB4, {}}, "MLP.stream.04.mpa", 1201},
        {{0xBD, 0x6F, {}}, "Ext.Subpicture.15.sup", 999},
    };
    Streams out;
    sample::EvoMuxer muxer;
    for (int n = 0; n < units; ++n) {
        // A navigation pack comes before rounds 0, 10, 20 and so on.
        if (n % 10 == 0) {
            muxer.addNavigationPack(5, 2);
        }
        for (const Kind& kind : kinds) {
            Bytes unit(kind.unitSize);
            for (auto& b : unit) {
                // The generator step wraps modulo 2^32 in the uint32_t. Each byte comes from bits
                // 16 to 23 of the new seed.
                seed = seed * 1103515245u + 12345u;
                b = static_cast<std::uint8_t>(seed >> 16);
            }
            // Time stamps start at 90000 and rise by 3003 per round, so round 2 gets 96006. All
            // kinds in a round share one stamp.
            const auto pts = static_cast<std::uint32_t>(90000 + 3003 * n);
            muxer.addUnit(kind.stream, unit, pts);
            Bytes& elementary = out.elementary[kind.caption];
            // Only kinds with a substream id whose top three bits are 001 or 011 get a record
            // header. Of these kinds, 0x6F & 0xE0 = 0x60 matches. 0x80 and 0x89 give 0x80, 0xC2
            // gives 0xC0, and 0xA3 and 0xB4 give 0xA0, so none of those match. The two video kinds
            // have no substream id.
            if (kind.stream.substreamId && ((*kind.stream.substreamId & 0xE0) == 0x20 ||
                                            (*kind.stream.substreamId & 0xE0) == 0x60)) {
                // Subpicture files hold a record header in front of each unit.
                const Bytes header = {'S',
                                      'P',
                                      static_cast<std::uint8_t>(pts),
                                      static_cast<std::uint8_t>(pts >> 8),
                                      static_cast<std::uint8_t>(pts >> 16),
                                      0,
                                      0,
                                      0,
                                      0,
                                      0};
                elementary += header;
            }
            elementary += unit;
        }
    }
    out.file = muxer.bytes();
    return out;
}

// Every test writes into an "out" folder under the fixture's temporary folder, created before the
// test runs. Detail output is switched off.
class Demux : public testing::Test, public test::DiscFixture {
  protected:
    Demux() {
        state.options.cbDetails = false;
        state.options.eWorkdir = outputFolder();
        fs::create_directories(outputFolder());
    }
    std::string outputFolder() const { return (dir.path() / "out").string(); }
    // Joins the folder and the name with the system separator, the same way demux prints paths in
    // its "Creating" lines.
    std::string output(const std::string& name) const {
        return outputFolder() + kPathSeparator + name;
    }
    void readAndDemux() {
        readEvoCommand(state, host);
        // The log is cleared between the two commands, so host.lines holds only the demux's lines.
        host.lines.clear();
        demuxCommand(state, host);
    }
};

TEST_F(Demux, GivesBackEveryElementaryStreamByteForByte) {
    const Streams streams = manyStreams(60, 1);
    // More than four read blocks, so packs and payloads cross several block boundaries.
    ASSERT_GT(streams.file.size(), 4 * kReadBufferSize);
    choose(writeEvo("MOVIE.EVO", streams.file));
    readAndDemux();
    for (const auto& [name, bytes] : streams.elementary) {
        SCOPED_TRACE(name);
        const Bytes written = sample::readFile(output("MOVIE." + name));
        EXPECT_TRUE(written == bytes) << written.size() << " bytes instead of " << bytes.size();
    }
}

// After these changes three boxes stay ticked: video 0 (VC-1), audio 2 (DD+) and subpicture 15.
// The expected creation order is video, then audio, then subpicture.
TEST_F(Demux, NamesAndOrderOfTheOutputFiles) {
    choose(writeEvo("FEATURE_1.EVO", manyStreams(2, 2).file));
    readEvoCommand(state, host);
    for (auto& box : state.boxes.of(StreamKind::Audio))
        box.checked = false;
    for (auto& box : state.boxes.of(StreamKind::Subpicture))
        box.checked = false;
    state.boxes.at(StreamKind::Video, 1).checked = false;
    state.boxes.at(StreamKind::Audio, 2).checked = true;
    state.boxes.at(StreamKind::Subpicture, 15).checked = true;

    struct Case {
        const char* what;
        std::string workdir;
        std::string videoExt;
        std::vector<std::string> names;
    };
    const std::string folder = outputFolder();
    const Case cases[] = {
        {"folder",
         folder,
         "mpv",
         {output("FEATURE_1.VC-1.stream.0.mpv"), output("FEATURE_1.DD+.stream.02.mpa"),
          output("FEATURE_1.Ext.Subpicture.15.sup")}},
        {"folder with its separator",
         folder + kPathSeparator,
         "mpv",
         {output("FEATURE_1.VC-1.stream.0.mpv"), output("FEATURE_1.DD+.stream.02.mpa"),
          output("FEATURE_1.Ext.Subpicture.15.sup")}},
#ifndef _WIN32  // Windows drops a name's trailing dot: such a name is refused there
        {"empty extension", folder, "", {output("FEATURE_1.VC-1.stream.0.")}},
#endif
        {"extension with its dot", folder, ".m2v", {output("FEATURE_1.VC-1.stream.0..m2v")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state.options.eWorkdir = c.workdir;
        state.options.eVideoExt = c.videoExt;
        host.lines.clear();
        demuxCommand(state, host);
        Lines creating;
        for (const auto& line : host.lines) {
            if (line.rfind("Creating ", 0) == 0) {
                // Strips the first 9 characters, the length of "Creating ", which leaves the path.
                creating.push_back(line.substr(9));
            }
        }
        // Each case still creates three files. Only the first is compared, because the extension
        // cases change only the video file's name.
        ASSERT_EQ(creating.size(), 3u);
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(creating[i], c.names[i]);
            EXPECT_TRUE(fs::exists(c.names[i]));
        }
    }
}

TEST_F(Demux, WithoutOutputFolderTheNamesAreRelative) {
    choose(writeEvo("FEATURE_1.EVO", manyStreams(1, 3).file));
    readEvoCommand(state, host);
    // With an empty output folder, the names are relative to the current folder. The test changes
    // into the out folder so the files land where output() finds them, then restores the folder
    // right after the call.
    state.options.eWorkdir.clear();
    const fs::path before = fs::current_path();
    fs::current_path(outputFolder());
    host.lines.clear();
    EXPECT_NO_THROW(demuxCommand(state, host));
    fs::current_path(before);
    // Index 2 follows the "Opening file" and "File size" lines.
    EXPECT_EQ(host.lines[2], "Creating FEATURE_1.VC-1.stream.0.mpv");
    EXPECT_TRUE(fs::exists(output("FEATURE_1.VC-1.stream.0.mpv")));
}

TEST_F(Demux, LogOfARunOverBothFilesOfAFeature) {
    const Streams first = manyStreams(3, 4);
    const Streams second = manyStreams(2, 5);
    choose(writeEvo("FEATURE_1.EVO", first.file));
    writeEvo("FEATURE_2.EVO", second.file);
    // With continuing off, the read's boxes come from FEATURE_1.EVO alone. The demux then runs
    // with continuing on and goes on into FEATURE_2.EVO.
    state.options.cbContinue = false;  // Read EVO of the first file alone
    readEvoCommand(state, host);
    // Only video box 0 (VC-1) stays ticked, so one file is created.
    for (auto& box : state.boxes.of(StreamKind::Audio))
        box.checked = false;
    state.boxes.at(StreamKind::Video, 1).checked = false;
    state.boxes.at(StreamKind::Subpicture, 15).checked = false;
    state.options.cbContinue = true;
    host.lines.clear();
    demuxCommand(state, host);
    const std::string folder = outputFolder();
    EXPECT_EQ(host.lines, (Lines{"Opening file FEATURE_1.EVO", "File size: 0 Mbytes.",
                                 "Creating " + output("FEATURE_1.VC-1.stream.0.mpv"),
                                 "Continue on FEATURE_2.EVO", "Done.", ""}));
    EXPECT_EQ(sample::readFile(output("FEATURE_1.VC-1.stream.0.mpv")),
              first.elementary.at("VC-1.stream.0.mpv") + second.elementary.at("VC-1.stream.0.mpv"));
    // After a continued run the base name carries the mark of the second file, and later runs
    // build their names from it.
    EXPECT_EQ(state.names.EVObase, "FEATURE_1_2");

    host.lines.clear();
    demuxCommand(state, host);
    EXPECT_EQ(host.lines[2], "Creating " + output("FEATURE_1_2.VC-1.stream.0.mpv"))
        << "the second run's names carry the mark of the first";
}

TEST_F(Demux, FrameCountLinesUseTwentyThreePointNineSevenSix) {
    // 959040 pictures last 40000.0 s at 23.976 (but 39999.96 s at 24000/1001);
    // no empty line follows.
    choose(writeEvo("LONG.EVO", sample::mpeg2PictureRun(959040)));
    readAndDemux();
    ASSERT_FALSE(host.lines.empty());
    EXPECT_EQ(host.lines.back(), "959040 frames (11:06:40 s) count in video stream 0.");
    // The count is also kept in the state, under video slot 0.
    EXPECT_EQ(state.streams.FrameCounts[0], 959040);
}

TEST_F(Demux, CancelDuringTheFirstFile) {
    const Streams first = manyStreams(400, 6);
    // More than 4 MiB, so the demux reports progress before the file ends and the cancel comes
    // partway through.
    ASSERT_GT(first.file.size(), 4u << 20);
    choose(writeEvo("FEATURE_1.EVO", first.file));
    writeEvo("FEATURE_2.EVO", manyStreams(2, 7).file);
    state.options.cbContinue = false;
    readEvoCommand(state, host);
    state.options.cbContinue = true;
    host.lines.clear();
    // The first progress report requests a cancel, so the demux stops partway through the first
    // file.
    host.onProgressStep = [&] { state.CancelRequested = true; };
    demuxCommand(state, host);
    ASSERT_GE(host.lines.size(), 2u);
    EXPECT_EQ(host.lines[host.lines.size() - 2], "Done.") << "no frame counts after a cancel";
    EXPECT_EQ(host.lines.back(), "");
    for (const auto& line : host.lines) {
        EXPECT_EQ(line.rfind("Continue on", 0), std::string::npos);
    }
    const Bytes written = sample::readFile(output("FEATURE_1.VC-1.stream.0.mpv"));
    const Bytes& whole = first.elementary.at("VC-1.stream.0.mpv");
    EXPECT_GT(written.size(), 0u);
    EXPECT_LT(written.size(), whole.size());
    // The partial output is an exact prefix of the whole stream.
    EXPECT_TRUE(std::equal(written.begin(), written.end(), whole.begin()));
}

TEST_F(Demux, ATickedBoxWithoutStreamStillGetsItsFile) {
    choose(writeEvo("FEATURE_1.EVO", manyStreams(2, 8).file));
    readEvoCommand(state, host);
    // As "Read XPL" leaves a box that its title does not list: disabled,
    // captioned "No audio stream", still ticked.
    state.boxes.Resetcbs();
    for (auto& box : state.boxes.of(StreamKind::Video))
        box.checked = false;
    for (auto& box : state.boxes.of(StreamKind::Audio))
        box.checked = false;
    for (auto& box : state.boxes.of(StreamKind::Subpicture))
        box.checked = false;
    // Audio box 0 is the only box ticked. Its file takes the box's caption as its name.
    state.boxes.at(StreamKind::Audio, 0).checked = true;
    host.lines.clear();
    demuxCommand(state, host);
    EXPECT_TRUE(fs::exists(output("FEATURE_1.No audio stream.mpa")));
    EXPECT_FALSE(sample::readFile(output("FEATURE_1.No audio stream.mpa")).empty());
}

TEST_F(Demux, MissingSourceCreatesNoOutput) {
    // No EVO is written here, so the chosen file does not exist. With no read, a box is ticked by
    // hand.
    choose(videoFolder() + "/FEATURE_1.EVO");
    state.boxes.at(StreamKind::Video, 0).checked = true;
    EXPECT_THROW(demuxCommand(state, host), CommandError);
    EXPECT_TRUE(fs::is_empty(outputFolder()));
    EXPECT_EQ(host.lines, Lines{"Opening file FEATURE_1.EVO"});
    // The last status the host saw is the "Opening" step at 0.
    EXPECT_EQ(host.status.back(), (test::RecordingHost::StatusText{"Opening", 0}));
    EXPECT_EQ(host.workStarts, 1) << "the window leaves Demux off";
}

// A name that cannot be made is found before anything is created: an
// output left by an earlier run keeps its bytes. A missing folder shows at
// the first output.
TEST_F(Demux, CreateErrorsReleaseTheSourceAndEmptyNothingBefore) {
    choose(writeEvo("FEATURE_1.EVO", manyStreams(2, 9).file));
    readEvoCommand(state, host);
    struct Case {
        const char* what;
        std::string workdir;
        std::string caption;  // of audio box 2
        std::string failingName;
    };
    const std::string folder = outputFolder();
    const Case cases[] = {
        {"missing output folder", output("missing"), "DD+.stream.02",
         output("missing") + kPathSeparator + "FEATURE_1.VC-1.stream.0.mpv"},
        {"a caption with a folder break", folder, "../../escaped",
         output("FEATURE_1.../../escaped.mpa")},
        {"a caption naming a subfolder", folder, "sub/x", output("FEATURE_1.sub/x.mpa")},
#ifdef _WIN32
        // Windows would write a stream of the file before the colon.
        {"a caption with a colon", folder, "DD+.stream.02.en:fr",
         output("FEATURE_1.DD+.stream.02.en:fr.mpa")},
        {"a caption with a question mark", folder, "DD+.stream.02.What?",
         output("FEATURE_1.DD+.stream.02.What?.mpa")},
#endif
    };
    // With this folder in place, "FEATURE_1.sub/x.mpa" would resolve to a real path. The caption
    // is refused all the same, and the folder must stay empty.
    fs::create_directories(output("FEATURE_1.sub"));
    // An output left by an earlier run. Its 1000 bytes must survive every refused run.
    const Bytes earlier(1000, 0x42);
    sample::writeFile(output("FEATURE_1.VC-1.stream.0.mpv"), earlier);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets both the folder and the caption, so nothing carries over from the case
        // before.
        state.options.eWorkdir = c.workdir;
        state.boxes.at(StreamKind::Audio, 2).caption = c.caption;
        host.lines.clear();
        try {
            demuxCommand(state, host);
            FAIL() << "no error";
        } catch (const CommandError& error) {
            EXPECT_EQ(std::string(error.what())
                          .rfind("Cannot create file \"" + c.failingName + "\". ", 0),
                      0u)
                << error.what();
        }
        // The source was released: it can be opened exclusively again.
        EXPECT_NO_THROW(InputFile again(state.options.eEVOfile));
        // A name refused up front stops the command before it logs a line.
        EXPECT_TRUE(host.lines.empty() || host.lines.back() != "Done.");
    }
    // The "../../escaped" caption must not have written a file two folders up.
    EXPECT_FALSE(fs::exists(dir.path() / "escaped.mpa"));
#ifdef _WIN32
    EXPECT_FALSE(fs::exists(output("FEATURE_1.DD+.stream.02.en")));
#endif
    EXPECT_TRUE(fs::is_empty(output("FEATURE_1.sub")));
    EXPECT_EQ(sample::readFile(output("FEATURE_1.VC-1.stream.0.mpv")), earlier)
        << "no output is emptied before every name is known to make a file";
}

#ifndef _WIN32  // a file size limit is POSIX's
TEST_F(Demux, AFullDiskIsAStreamWriteErrorAndTheSourceIsUntouched) {
    const Streams streams = manyStreams(20, 10);
    choose(writeEvo("FEATURE_1.EVO", streams.file));
    readEvoCommand(state, host);
    host.lines.clear();
    try {
        // The limit is an object inside the try block, so it is destroyed before the handler runs.
        // The checks after the catch run without it.
        const test::FileSizeLimit limit(64 << 10);  // the video output is larger
        demuxCommand(state, host);
        FAIL() << "no error";
    } catch (const CommandError& error) {
        EXPECT_STREQ(error.what(), "Stream write error");
    }
    EXPECT_EQ(sample::readFile(state.options.eEVOfile), streams.file);
    EXPECT_NO_THROW(InputFile again(state.options.eEVOfile));
    // If any output had been left open, opening this one again would throw.
    EXPECT_NO_THROW(OutputFile again(output("FEATURE_1.DD.stream.00.mpa")))
        << "every output was closed";
    // Every pass the host saw start was also ended, even though the run stopped with an error.
    EXPECT_EQ(host.passesEnded, host.passesStarted);
}

#endif  // _WIN32

TEST_F(Demux, RefusesOutputsThatAreAFileItReadsOrEachOther) {
    const Streams first = manyStreams(3, 12);
    const Streams second = manyStreams(2, 13);
    const std::string source = writeEvo("FEATURE_1.EVO", first.file);
    const std::string secondFile = writeEvo("FEATURE_2.EVO", second.file);
    choose(source);
    // The read continues onto FEATURE_2.EVO, so it reads both files and the output names take the
    // base FEATURE_1_2.
    readEvoCommand(state, host);  // continued: the names begin with FEATURE_1_2
    // An output created before the one refused, holding a file of the user's.
    const std::string earlier = output("FEATURE_1_2.VC-1.stream.0.mpv");
    const std::string dd = output("FEATURE_1_2.DD.stream.00.mpa");
    const std::string dts = output("FEATURE_1_2.DTSHD.stream.01.mpa");
    const std::string mpeg2 = output("FEATURE_1_2.MPEG-2.stream.1.mpv");
    // The reason text for an output that is one of the files the demux reads.
    const auto readsReason = [](const std::string& input) {
        return "It is the file \"" + input + "\" that the demux reads.";
    };
    struct Case {
        const char* what;
        std::function<bool()> arrange;  // false: this system cannot make it
        std::string refused;
        std::string reason;
    };
    // The symbolic links come last: some systems make none.
    const Case cases[] = {
        {"a hard link to the source",
         [&] {
             // The DD output name becomes a second name for the source itself.
             fs::create_hard_link(source, dd);
             return true;
         },
         dd, readsReason(source)},
        {"a hard link to the second file",
         [&] {
             fs::create_hard_link(secondFile, dts);
             return true;
         },
         dts, readsReason(secondFile)},
        {"two boxes with one caption",
         [&] {
             // Audio box 1 takes audio box 0's caption, so both boxes map to the DD file name. The
             // second box's output is refused as a duplicate.
             state.boxes.at(StreamKind::Audio, 1).caption =
                 state.boxes.at(StreamKind::Audio, 0).caption;
             return true;
         },
         dd, "It is the same file as the output \"" + dd + "\"."},
        {"two names of one file",
         [&] {
             // DD and DTS-HD become two names for one file, so the DTS-HD output is refused as the
             // same file as the DD output.
             sample::writeFile(dd, sample::counting(30));
             fs::create_hard_link(dd, dts);
             return true;
         },
         dts, "It is the same file as the output \"" + dd + "\"."},
        {"a symbolic link to the second file",
         [&] { return test::makeSymbolicLink(secondFile, mpeg2); }, mpeg2, readsReason(secondFile)},
        {"a symbolic link to the source", [&] { return test::makeSymbolicLink(source, dd); }, dd,
         readsReason(source)},
    };
    // A copy of the boxes read above. It is restored before each case, so one case's caption
    // change does not leak into the next.
    const auto boxes = state.boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(outputFolder())) {
            fs::remove(entry.path());
        }
        sample::writeFile(earlier, sample::counting(20));
        state.boxes = boxes;
        // The base is set again on every pass, so every case builds the same output names.
        state.names.EVObase = "FEATURE_1_2";
        if (!c.arrange()) {
            // GTEST_SKIP ends the whole test body. That is why the cases that can skip come last.
            GTEST_SKIP() << test::kNoSymbolicLinks;
        }
        host.lines.clear();
        try {
            demuxCommand(state, host);
            ADD_FAILURE() << "no error";
        } catch (const CommandError& error) {
            EXPECT_EQ(error.what(), "Cannot create file \"" + c.refused + "\". " + c.reason);
        }
        // Refused before the first log line, so nothing was opened or created.
        EXPECT_TRUE(host.lines.empty()) << "refused before it starts";
        EXPECT_EQ(sample::readFile(earlier), sample::counting(20)) << "nothing was emptied";
        EXPECT_EQ(sample::readFile(source), first.file);
        EXPECT_EQ(sample::readFile(secondFile), second.file);
    }
}

TEST_F(Demux, AnOutputNameThatIsALinkElsewhereBecomesTheOutput) {
    const Streams streams = manyStreams(3, 14);
    choose(writeEvo("MOVIE.EVO", streams.file));
    readEvoCommand(state, host);
    const std::string elsewhere = (dir.path() / "elsewhere.bin").string();
    sample::writeFile(elsewhere, sample::counting(40));
    // One link points at an existing file and the other at a file that does not exist.
    if (!test::makeSymbolicLink(elsewhere, output("MOVIE.VC-1.stream.0.mpv")) ||
        !test::makeSymbolicLink(dir.path() / "nothing.bin", output("MOVIE.DD.stream.00.mpa"))) {
        GTEST_SKIP() << test::kNoSymbolicLinks;
    }
    demuxCommand(state, host);
    // The demux replaced the links with outputs and did not write through them, so the link target
    // keeps its bytes.
    EXPECT_EQ(sample::readFile(elsewhere), sample::counting(40));
    // The missing target of the second link is never created.
    EXPECT_FALSE(fs::exists(dir.path() / "nothing.bin"));
    for (const char* name : {"VC-1.stream.0.mpv", "DD.stream.00.mpa"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(fs::is_symlink(output("MOVIE." + std::string(name))));
        EXPECT_EQ(sample::readFile(output("MOVIE." + std::string(name))),
                  streams.elementary.at(name));
    }
}

TEST(OutputPrefix, JoinsTheFolderAndTheBaseAsTheSystemWritesPaths) {
    struct Case {
        const char* workdir;
        const char* prefix;
    };
    const Case cases[] = {
        {"", "FEATURE_1"},  // the current folder
#ifdef _WIN32
        {"E:\\Demux", "E:\\Demux\\FEATURE_1"},
        {"E:\\Demux\\", "E:\\Demux\\FEATURE_1"},
        {"E:/Demux/", "E:/Demux/FEATURE_1"},
        {"C:", "C:\\FEATURE_1"},  // the drive's root
        {"\\\\server\\share", "\\\\server\\share\\FEATURE_1"},
#else
        {"/media/demux", "/media/demux/FEATURE_1"},
        {"/media/demux/", "/media/demux/FEATURE_1"},
        {"C:", "C:/FEATURE_1"},  // a folder like any other
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.workdir);
        ProgramState state;
        state.options.eWorkdir = c.workdir;
        state.names.EVObase = "FEATURE_1";
        EXPECT_EQ(outputPrefix(state), c.prefix);
    }
}

TEST_F(Demux, DamagedFilesDemuxWithoutHarm) {
    const Streams streams = manyStreams(30, 11);
    choose(writeEvo("FEATURE_1.EVO", streams.file));
    readEvoCommand(state, host);
    // The same boxes, over a truncated file and over one with garbage in it.
    Bytes truncated(streams.file.begin(), streams.file.begin() + 100000);
    writeEvo("FEATURE_1.EVO", truncated);
    EXPECT_NO_THROW(demuxCommand(state, host));
    Bytes garbled = streams.file;
    // From byte 1000 on, every 997th byte is overwritten with the low byte of i * 31.
    for (std::size_t i = 1000; i < garbled.size(); i += 997) {
        garbled[i] = static_cast<std::uint8_t>(i * 31);
    }
    writeEvo("FEATURE_1.EVO", garbled);
    host.lines.clear();
    EXPECT_NO_THROW(demuxCommand(state, host));
    // The garbled run still reaches its "Done." line.
    EXPECT_NE(std::find(host.lines.begin(), host.lines.end(), "Done."), host.lines.end());
}

// Demux's frame-count line, for a count below a minute at 23.976 pictures a
// second.
std::string frameCountLine(int pictures, int slot) {
    char line[80];
    // The seconds are truncated to whole seconds in two digits, so the line holds only below 60 s.
    // For example, 240 pictures give 240 / 23.976 ≈ 10.01, shown as "0:00:10".
    std::snprintf(line, sizeof line, "%d frames (0:00:%02d s) count in video stream %d.", pictures,
                  static_cast<int>(pictures / 23.976), slot);
    return line;
}

// A fast Read EVO never meets the streams that begin after its limit. The
// window's Demux writes what the read found; a run that asks for it gives
// each late stream its file at its first packet, with the same name rule
// and its "Creating" line then, and writes it whole.
TEST_F(Demux, StreamsThatAppearAfterTheFastCheckGetTheirFilesWhenAskedFor) {
    const test::LateStreams late = test::lateStreams(1200000, 2000000);
    choose(writeEvo("LATE.EVO", late.file));
    // The fast read stops after its first read block, before the late streams begin.
    state.fastCheckLimit = kReadBufferSize;
    readEvoCommand(state, host);
    ASSERT_TRUE(state.CancelRequested) << "the read stopped at the limit";
    ASSERT_FALSE(state.boxes.at(StreamKind::Audio, 3).enabled) << "and never met the late streams";

    // Without choices, only the streams the read found are written.
    demuxCommand(state, host);
    EXPECT_EQ(sample::filesIn(outputFolder()),
              (Lines{"LATE.DD.stream.00.mpa", "LATE.MPEG-2.stream.0.mpv"}));

    fs::remove_all(outputFolder());
    fs::create_directories(outputFolder());
    host.lines.clear();
    // captionEveryStream gives every late stream a file under its usual name.
    demuxCommand(state, host, DemuxChoices{captionEveryStream});
    EXPECT_EQ(
        sample::filesIn(outputFolder()),
        (Lines{"LATE.DD.stream.00.mpa", "LATE.DTSHD.stream.03.mpa", "LATE.MPEG-2.stream.0.mpv",
               "LATE.MPEG-2.stream.1.mpv", "LATE.Subpicture.05.sup"}));
    EXPECT_TRUE(sample::readFile(output("LATE.MPEG-2.stream.1.mpv")) == late.lateVideo);
    EXPECT_TRUE(sample::readFile(output("LATE.DTSHD.stream.03.mpa")) == late.lateAudio);
    EXPECT_TRUE(sample::readFile(output("LATE.Subpicture.05.sup")) == late.lateSubpicture);
    // The "Creating" lines come in the order of each stream's first packet, so the late streams
    // follow the early ones. Both video streams get a frame-count line after the blank line.
    EXPECT_EQ(host.lines,
              (Lines{"Opening file LATE.EVO", "File size: 1 Mbytes.",
                     "Creating " + output("LATE.MPEG-2.stream.0.mpv"),
                     "Creating " + output("LATE.DD.stream.00.mpa"),
                     "Creating " + output("LATE.MPEG-2.stream.1.mpv"),
                     "Creating " + output("LATE.DTSHD.stream.03.mpa"),
                     "Creating " + output("LATE.Subpicture.05.sup"), "Done.", "",
                     frameCountLine(late.earlyPictures, 0), frameCountLine(late.latePictures, 1)}));
    // In the order created, for what comes after the demux.
    const std::vector<DemuxedOutput>& written = state.demuxedOutputs;
    ASSERT_EQ(written.size(), 5u);
    // Entry 3 is the fourth file created, the late DTS-HD audio in slot 3.
    EXPECT_EQ(written[3].kind, StreamKind::Audio);
    EXPECT_EQ(written[3].slot, 3);
    EXPECT_EQ(written[3].code, 0x8B);
    EXPECT_EQ(written[3].caption, "DTSHD.stream.03");
    EXPECT_EQ(written[3].path, output("LATE.DTSHD.stream.03.mpa"));
    EXPECT_TRUE(state.boxes.at(StreamKind::Audio, 3).checked) << "a stream given a file is ticked";
    EXPECT_EQ(state.boxes.at(StreamKind::Audio, 3).caption, "DTSHD.stream.03")
        << "and named as its file";
    EXPECT_EQ(state.findings.perSlot.at(StreamKind::Audio, 3).firstPts,
              state.findings.perSlot.at(StreamKind::Video, 1).firstPts)
        << "and known with its first time stamp";
    // The equality check above would also pass if both time stamps were empty. This check rules
    // that out.
    EXPECT_TRUE(state.findings.perSlot.at(StreamKind::Audio, 3).firstPts.has_value());
}

// A caption that declines leaves its stream unwritten; the others still
// come; a late name that is a file the run reads is refused like any other.
TEST_F(Demux, AppearingStreamsAreWrittenOnlyWhereTheCaptionSaysSo) {
    const test::LateStreams late = test::lateStreams(700000, 1200000);
    const std::string source = writeEvo("LATE.EVO", late.file);
    choose(source);
    state.fastCheckLimit = kReadBufferSize;
    readEvoCommand(state, host);
    // Declines every stream that is not audio by returning no caption. The late audio is written
    // as "late audio".
    const auto onlyAudio = [](const AppearingStream& stream) -> std::optional<std::string> {
        if (stream.kind != StreamKind::Audio) {
            return std::nullopt;
        }
        return "late audio";
    };
    demuxCommand(state, host, DemuxChoices{onlyAudio});
    EXPECT_EQ(sample::filesIn(outputFolder()),
              (Lines{"LATE.DD.stream.00.mpa", "LATE.MPEG-2.stream.0.mpv", "LATE.late audio.mpa"}));
    EXPECT_TRUE(sample::readFile(output("LATE.late audio.mpa")) == late.lateAudio);

    fs::remove_all(outputFolder());
    fs::create_directories(outputFolder());
    // The late audio's output name is made a symbolic link to the source. The demux must find this
    // when the stream appears and refuse it.
    if (!test::makeSymbolicLink(source, output("LATE.late audio.mpa"))) {
        GTEST_SKIP() << test::kNoSymbolicLinks;
    }
    // A fresh read sets up the boxes again before the second demux.
    readEvoCommand(state, host);
    try {
        demuxCommand(state, host, DemuxChoices{onlyAudio});
        ADD_FAILURE() << "the source was taken for an output";
    } catch (const CommandError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file \"" + output("LATE.late audio.mpa") +
                      "\". It is the file \"" + source + "\" that the demux reads.");
    }
    EXPECT_TRUE(sample::readFile(source) == late.file) << "the source is untouched";
}

}  // namespace
}  // namespace tarnwick
