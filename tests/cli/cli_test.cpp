/*
 * Exercises the command line end to end. Most tests call runCli, which parses the arguments and
 * runs the session in this process with temporary files standing for standard output and error.
 * The CliProcess tests instead start the built program as a child process to reach pipes, signals,
 * closed streams and file size limits. Each fixture writes one sample disc per suite, and tests
 * write into their own subfolders next to it. Interrupts are simulated by setting stopSignal
 * before a run, and the Cli TearDown clears it. On Windows, console-control tests take the place
 * of the POSIX process tests.
 */
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/paths.h"
#include "cli/arguments.h"
#include "cli/console_host.h"
#include "cli/process_setup.h"
#include "cli/session.h"
#include "sample/command.h"
#include "sample/evo_builder.h"
#include "sample/sample_disc.h"
#include "tests/cli/cli_run.h"
#include "tests/support/system_reasons.h"

namespace tarnwick::cli {
namespace {

namespace fs = std::filesystem;

// Shares one sample disc across all Cli tests; it holds a FEATURE_1.EVO and a FEATURE_2.EVO that a
// read continues into. It is built once per suite, and the disc object is deleted before the
// temporary folder it was written into.
class Cli : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new sample::TempDir("tarnwick_cli");
        disc_ = new sample::SampleDisc(sample::writeSampleDisc(dir_->path() / "disc", 4));
    }
    static void TearDownTestSuite() {
        delete disc_;
        delete dir_;
    }
    // Tests that raise stopSignal rely on this reset; left set, it would stop the next test's run
    // as soon as that run checks it.
    void TearDown() override { stopSignal = 0; }

    static sample::TempDir* dir_;
    static sample::SampleDisc* disc_;
};

// Null until SetUpTestSuite runs; tests use them only while the suite is set up.
sample::TempDir* Cli::dir_ = nullptr;
sample::SampleDisc* Cli::disc_ = nullptr;

// With --no-details, standard output holds only the message log of both feature files, then Done.,
// a blank line and the frame count over both files. The count is 96 frames in 0:00:04, so 24
// frames per second, and nothing goes to standard error.
TEST_F(Cli, ReadPrintsTheMessageLogOnly) {
    const CliRun run = runCli({"read", disc_->feature1.string(), "--no-details"});
    EXPECT_EQ(run.status, kExitOk);
    EXPECT_EQ(run.out,
              "Opening file FEATURE_1.EVO\n"
              "File size: 1 Mbytes.\n"
              "It contains 1 video stream and 5 audio streams.\n"
              "VC-1 video stream 0 found!\n"
              "DD+ audio stream 0 found!\n"
              "DD+ audio stream 1 found!\n"
              "DTS HD audio stream 2 found!\n"
              "LPCM audio stream 3 found!\n"
              "MLP audio stream 4 found!\n"
              "Subpicture stream 0 found!\n"
              "Subpicture stream 1 found!\n"
              "Subpicture stream 2 found!\n"
              "Continue on FEATURE_2.EVO\n"
              "It contains 1 video stream and 5 audio streams.\n"
              "VC-1 video stream 0 found!\n"
              "DD+ audio stream 0 found!\n"
              "DD+ audio stream 1 found!\n"
              "DTS HD audio stream 2 found!\n"
              "LPCM audio stream 3 found!\n"
              "MLP audio stream 4 found!\n"
              "Subpicture stream 0 found!\n"
              "Subpicture stream 1 found!\n"
              "Subpicture stream 2 found!\n"
              "Done.\n"
              "\n"
              "96 frames (0:00:04 s) count in video stream 0.\n"
              "\n");
    EXPECT_EQ(run.err, "");
}

// Demuxes only the first file (--no-continue) and only the three boxes named by --streams. --ext
// gives the video, audio and subpicture extensions in that order. Audio names carry two digits
// (stream.01) and video names one (stream.0).
TEST_F(Cli, DemuxWritesTheChosenStreams) {
    const fs::path out = dir_->path() / "demux";
    fs::create_directories(out);
    const CliRun run = runCli({"demux", disc_->feature1.string(), "-o", out.string(), "--streams",
                               "v0,a01,s02", "--no-continue", "--ext", "vc1,ec3,sup"});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"FEATURE_1.DD+.stream.01.ec3",
                                               "FEATURE_1.Subpicture.02.sup",
                                               "FEATURE_1.VC-1.stream.0.vc1"}));
    // Each output file is announced in the log by its full path.
    EXPECT_NE(run.out.find("Creating " + (out / "FEATURE_1.DD+.stream.01.ec3").string() + "\n"),
              std::string::npos);
    // 48 is the length of the expected tail. One file gives 48 frames in 0:00:02, half of the 96
    // that the read of both files counted.
    EXPECT_EQ(run.out.substr(run.out.size() - 48),
              "\n48 frames (0:00:02 s) count in video stream 0.\n");
}

// --evo names the source whose title is looked up in the playlist, and --tree adds the tree after
// the log. The file size is taken from the written playlist rather than fixed in the test.
TEST_F(Cli, XplPrintsTheLogThenTheTree) {
    const std::string size = std::to_string(fs::file_size(disc_->playlist));
    const CliRun run =
        runCli({"xpl", disc_->playlist.string(), "--evo", disc_->feature1.string(), "--tree"});
    EXPECT_EQ(run.status, kExitOk);
    EXPECT_EQ(run.out,
              "Open VPLST000.XPL\n"
              "Filesize: " +
                  size +
                  " bytes\n"
                  "VC-1.stream.0 found!\n"
                  "DD+.6ch.stream.00.en found!\n"
                  "DD+.6ch.stream.01.Commentary found!\n"
                  "DTS-HD.6ch.stream.02.fr found!\n"
                  "LPCM.2ch.stream.03.de found!\n"
                  "MLP.6ch.stream.04.en found!\n"
                  "2bitRLE.stream.00.en found!\n"
                  "2bitRLE.stream.01.fr found!\n"
                  "2bitRLE.stream.02.de found!\n"
                  "Done.\n"
                  "\n"
                  "Info\n"
                  "  Title: TARNWICK SAMPLE DISC\n"
                  "  Name: The Sample Feature\n"
                  "  Duration: 00:00:04:00\n"
                  "Video\n"
                  "  VC-1.stream.0\n"
                  "Audio\n"
                  "  DD+.6ch.stream.00.en\n"
                  "  DD+.6ch.stream.01.Commentary\n"
                  "  DTS-HD.6ch.stream.02.fr\n"
                  "  LPCM.2ch.stream.03.de\n"
                  "  MLP.6ch.stream.04.en\n"
                  "Subtitle\n"
                  "  2bitRLE.stream.00.en\n"
                  "  2bitRLE.stream.01.fr\n"
                  "  2bitRLE.stream.02.de\n"
                  "Chapter\n"
                  "  00:00:00:00: Chapter 1\n"
                  "  00:00:02:00: Chapter 2\n");
    EXPECT_EQ(run.err, "") << "no progress off a terminal unless asked for";
}

// Without --evo no title is chosen: --tags prints the playlist's XML, and the tree keeps only its
// four empty headings. That tree shows Subpicture where a found title shows Subtitle.
TEST_F(Cli, XplWithoutASourceListsEveryTag) {
    const CliRun run = runCli({"xpl", disc_->playlist.string(), "--tags", "--tree"});
    EXPECT_EQ(run.status, kExitOk);
    const std::string start =
        "Open VPLST000.XPL\nFilesize: " + std::to_string(fs::file_size(disc_->playlist)) +
        " bytes\nDone.\n\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Playlist xmlns=";
    // Only the start, one inner element and the end of the XML are compared, not its whole body.
    EXPECT_EQ(run.out.substr(0, start.size()), start);
    EXPECT_NE(run.out.find("\n  <MediaAttributeList>\n    <VideoAttributeItem index=\"1\""),
              std::string::npos);
    // The title was not looked for: the tree is the window's first one.
    const std::string end = "\n</Playlist>\n\nVideo\nAudio\nSubpicture\nChapter\n";
    EXPECT_EQ(run.out.substr(run.out.size() - end.size()), end);
}

// A missing playlist fails before anything is logged, unlike read, whose Opening file line comes
// first.
TEST_F(Cli, XplErrorsAndUsage) {
    const CliRun missing = runCli({"xpl", (dir_->path() / "VPLST000.XPL").string()});
    EXPECT_EQ(missing.status, kExitError);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "Cannot open file \"" + (dir_->path() / "VPLST000.XPL").string() +
                               "\". " + test::noSuchFileReason() + "\n");

    // Refused: no playlist, a second positional, --evo with no value, and -o, which xpl does not
    // take. Also refused is --playlist with no value after read or demux.
    const std::vector<std::vector<std::string>> cases = {
        {"xpl"},
        {"xpl", "a", "b"},
        {"xpl", "a", "--evo"},
        {"xpl", "a", "-o", "dir"},
        {"read", "x", "--playlist"},
        {"demux", "x", "--playlist"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_THROW(parseArguments(args), UsageError);
    }
    // --evo fills source while the playlist stays positional, and --tags alone leaves showTree
    // off. rfind(text, 0) == 0 is a starts-with test.
    const Arguments parsed = parseArguments({"xpl", "P.XPL", "--tags", "--evo", "S.EVO"});
    EXPECT_EQ(parsed.playlist, "P.XPL");
    EXPECT_EQ(parsed.source, "S.EVO");
    EXPECT_TRUE(parsed.showTags);
    EXPECT_FALSE(parsed.showTree);
    EXPECT_EQ(usageText("xpl").rfind("usage: tarnwick-cli xpl PLAYLIST", 0), 0u);
}

// The log ends with two passes: a read of the source, then the rebuild writing one file named
// after it with .rebuilt.EVO.
TEST_F(Cli, RebuildKeepsTheChosenStreams) {
    const fs::path out = dir_->path() / "rebuild";
    fs::create_directories(out);
    const CliRun run = runCli({"rebuild", disc_->feature1.string(), "-o", out.string(), "--streams",
                               "v0,a01,a02,s01", "--no-continue", "--no-details"});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    const fs::path rebuilt = out / "FEATURE_1.rebuilt.EVO";
    EXPECT_EQ(tarnwick::sample::filesIn(out), std::vector<std::string>{"FEATURE_1.rebuilt.EVO"});
    const std::string tail = "\nOpening file FEATURE_1.EVO\nFile size: 1 Mbytes.\nCreating " +
                             rebuilt.string() + "\nDone.\n\n";
    ASSERT_GE(run.out.size(), tail.size());
    EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail) << "Read EVO, then Rebuild";

    // Exactly the chosen streams, numbered anew; the unticked LPCM and MLP
    // streams are gone like the others.
    const CliRun read = runCli({"read", rebuilt.string(), "--no-details"});
    EXPECT_EQ(read.status, kExitOk);
    // The rebuilt file's streams are numbered from 0 in the order kept: a01 becomes DD+ 0, a02
    // becomes DTS HD 1 and s01 becomes Subpicture 0.
    EXPECT_NE(read.out.find("It contains 1 video stream and 2 audio streams.\n"
                            "VC-1 video stream 0 found!\n"
                            "DD+ audio stream 0 found!\n"
                            "DTS HD audio stream 1 found!\n"
                            "Subpicture stream 0 found!\n"
                            "Done.\n"),
              std::string::npos)
        << read.out;
}

TEST_F(Cli, RebuildOfEveryStreamCopiesASourceNumberedInOrder) {
    // The sample numbers its streams 0, 1, 2 in order of appearance and its
    // system headers count them all.
    const fs::path out = dir_->path() / "rebuild-all";
    fs::create_directories(out);
    const CliRun run = runCli(
        {"rebuild", disc_->feature1.string(), "-o", out.string(), "--no-continue", "--no-details"});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    // With every box ticked, the rebuilt file must equal the source byte for byte.
    EXPECT_TRUE(sample::readFile((out / "FEATURE_1.rebuilt.EVO").string()) ==
                sample::readFile(disc_->feature1.string()));
}

TEST_F(Cli, ErrorsGoToStandardErrorWithStatusOne) {
    const CliRun missing = runCli({"read", (dir_->path() / "NONE.EVO").string()});
    EXPECT_EQ(missing.status, kExitError);
    // Opening file is logged before the open fails, so standard output is not empty even on this
    // error.
    EXPECT_EQ(missing.out, "Opening file NONE.EVO\n");
    EXPECT_EQ(missing.err, "Cannot open file \"" + (dir_->path() / "NONE.EVO").string() + "\". " +
                               test::noSuchFileReason() + "\n");

    // The sample holds audio streams 0 to 4, so a09 parses but is not found in the file.
    const CliRun notFound = runCli({"demux", disc_->feature1.string(), "-o", dir_->path().string(),
                                    "--streams", "a09", "--no-details"});
    EXPECT_EQ(notFound.status, kExitError);
    EXPECT_NE(notFound.err.find("No audio stream 9 was found"), std::string::npos) << notFound.err;

    // A missing output folder is made; a file in its place is an error.
    const fs::path made = dir_->path() / "made" / "here";
    // -o names two folder levels that do not exist yet; with no --ext, the audio file gets the
    // default extension mpa.
    const CliRun madeRun = runCli({"demux", disc_->feature1.string(), "-o", made.string(),
                                   "--streams", "a01", "--no-continue", "--no-details"});
    EXPECT_EQ(madeRun.status, kExitOk) << madeRun.err;
    EXPECT_EQ(sample::filesIn(made), std::vector<std::string>{"FEATURE_1.DD+.stream.01.mpa"});
    const std::string inTheWay = (dir_->path() / "in-the-way").string();
    sample::writeFile(inTheWay, sample::counting(10));
    // A plain file at the output path makes both demux and rebuild fail with the system's Not a
    // directory text. The file's ten bytes must be left unchanged.
    for (const char* command : {"demux", "rebuild"}) {
        SCOPED_TRACE(command);
        const CliRun blocked =
            runCli({command, disc_->feature1.string(), "-o", inTheWay, "--no-details"});
        EXPECT_EQ(blocked.status, kExitError);
        EXPECT_EQ(blocked.err, "Cannot create folder \"" + inTheWay + "\". Not a directory\n");
        EXPECT_EQ(sample::readFile(inTheWay), sample::counting(10));
    }
}

// Each case breaks one rule: no command, an unknown command, a missing or extra SOURCE, -o on
// read, or an unknown option. Others are v2 where v1 parses, a16 and s16 where index 15 parses,
// the unknown kind q, and an empty entry after a comma. The rest are --ext with two extensions or
// a seven-letter one, -o with no value, and --ext on rebuild.
TEST_F(Cli, UsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"play", "x"},
        {"read"},
        {"read", "a", "b"},
        {"read", "x", "-o", "dir"},
        {"read", "x", "--bogus"},
        {"demux", "x", "--streams", "v2"},
        {"demux", "x", "--streams", "a16"},
        {"demux", "x", "--streams", "q1"},
        {"demux", "x", "--streams", "a00,"},
        {"demux", "x", "--ext", "mpv,mpa"},
        {"demux", "x", "--ext", "mpv,mpa,toolong"},
        {"demux", "x", "-o"},
        {"rebuild"},
        {"rebuild", "x", "--ext", "mpv,mpa,sup"},
        {"rebuild", "x", "--streams", "s16"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_THROW(parseArguments(args), UsageError);
    }
    // Indexes take one or two digits, so a3, a15 and s00 all parse into kind-letter and number
    // pairs kept in the given order.
    const Arguments parsed =
        parseArguments({"demux", "S.EVO", "--streams", "v1,a3,a15,s00", "--full", "-o", "D"});
    ASSERT_TRUE(parsed.streams.has_value());
    EXPECT_EQ(*parsed.streams, (std::vector<BoxName>{{'v', 1}, {'a', 3}, {'a', 15}, {'s', 0}}));
    EXPECT_TRUE(parsed.full);
    EXPECT_EQ(parsed.outputFolder, "D");
    const Arguments rebuild =
        parseArguments({"rebuild", "S.EVO", "-o", "D", "--streams", "v0,a01", "--no-continue"});
    EXPECT_EQ(rebuild.command, "rebuild");
    EXPECT_EQ(*rebuild.streams, (std::vector<BoxName>{{'v', 0}, {'a', 1}}));
    EXPECT_TRUE(rebuild.noContinue);
    EXPECT_EQ(rebuild.outputFolder, "D");
}

// A disc in a folder named "Ü" whose feature is "フィーチャー_1.EVO" and
// "フィーチャー_2.EVO": its paths as UTF-8 text, as the program keeps them.
struct NonAsciiDisc {
    // The disc's top folder, named Ü, under the given parent.
    fs::path root;
    // The renamed first feature file, the path passed as SOURCE.
    fs::path first;
};

// Writes the usual sample disc, then renames both feature files. The second is renamed the same
// way, so a read from the first still continues into it.
NonAsciiDisc writeNonAsciiDisc(const fs::path& parent) {
    const fs::path root = parent / pathFromUtf8("Ü");
    const sample::SampleDisc disc = sample::writeSampleDisc(root, 4);
    const fs::path folder = disc.feature1.parent_path();
    const fs::path first = folder / pathFromUtf8("フィーチャー_1.EVO");
    fs::rename(disc.feature1, first);
    fs::rename(disc.feature2, folder / pathFromUtf8("フィーチャー_2.EVO"));
    return {root, first};
}

// What a demux of the fixture's disc into `folder` writes, file by file.
std::vector<std::pair<std::string, sample::Bytes>> plainDemux(const fs::path& folder,
                                                              const std::string& source) {
    // No --no-continue is given, so both feature files are read and the outputs carry the _1_2
    // mark. Each file comes back with its name and bytes, in filesIn order.
    fs::create_directories(folder);
    EXPECT_EQ(runCli({"demux", source, "-o", folder.string(), "--no-details"}).status, kExitOk);
    std::vector<std::pair<std::string, sample::Bytes>> files;
    for (const std::string& name : sample::filesIn(folder)) {
        files.emplace_back(name, sample::readFile((folder / name).string()));
    }
    return files;
}

// Demuxes the non-ASCII disc and checks the names in its log. It then compares each output with
// the plain disc's output of the same name, with FEATURE swapped for the non-ASCII feature name.
// For example, FEATURE_1_2.VC-1.stream.0.mpv becomes フィーチャー_1_2.VC-1.stream.0.mpv.
TEST_F(Cli, PathsBeyondAsciiWorkEndToEnd) {
    const std::string feature = "フィーチャー";
    const NonAsciiDisc disc = writeNonAsciiDisc(dir_->path());
    const fs::path out = disc.root / pathFromUtf8("出力");
    fs::create_directories(out);
    const CliRun run =
        runCli({"demux", utf8FromPath(disc.first), "-o", utf8FromPath(out), "--no-details"});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.out.rfind("Opening file " + feature + "_1.EVO\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("Continue on " + feature + "_2.EVO\n"), std::string::npos);
    // The Creating line joins the UTF-8 output folder and the file name with kPathSeparator.
    EXPECT_NE(run.out.find("Creating " + utf8FromPath(out) + kPathSeparator + feature +
                           "_1_2.VC-1.stream.0.mpv\n"),
              std::string::npos);
    // The same files, under the feature's own name, as from the plain disc.
    const auto expected = plainDemux(dir_->path() / "plain-for-utf8", disc_->feature1.string());
    ASSERT_FALSE(expected.empty());
    std::vector<std::string> names;
    for (const auto& [name, bytes] : expected) {
        SCOPED_TRACE(name);
        ASSERT_EQ(name.rfind("FEATURE_1_2.", 0), 0u);
        const std::string renamed = feature + name.substr(std::string("FEATURE").size());
        names.push_back(renamed);
        EXPECT_TRUE(sample::readFile(utf8FromPath(out / pathFromUtf8(renamed))) == bytes);
    }
    std::sort(names.begin(), names.end());
    // The output folder must hold exactly the renamed files, no more.
    EXPECT_EQ(sample::filesIn(out), names);
}

// stopSignal is set before the run, so the read pass stops and the demux pass never starts. The
// log has no Creating line, no frame count and no second file, and the status is kExitInterrupted.
// Done. is still logged, as after a cancel.
TEST_F(Cli, InterruptStopsLikeCancelAndExitsWith130) {
    // A file long enough for a progress step, where the interrupt is seen.
    const fs::path big = dir_->path() / "big" / "HVDVD_TS" / "FEATURE_1.EVO";
    sample::writeSampleDisc(dir_->path() / "big", 12);
    stopSignal = SIGINT;
    const CliRun run =
        runCli({"demux", big.string(), "-o", dir_->path().string(), "--full", "--no-details"});
    EXPECT_EQ(run.status, kExitInterrupted);
    EXPECT_EQ(run.out.find("Creating"), std::string::npos) << "no demux after a stopped read";
    EXPECT_NE(run.out.find("Done.\n\n"), std::string::npos);
    EXPECT_EQ(run.out.find("frames ("), std::string::npos);
    EXPECT_EQ(run.out.find("Continue on"), std::string::npos);
}

// With stopSignal already set, the xpl scan ends right after the Open and Filesize lines, printing
// Done. and no tags.
TEST_F(Cli, InterruptStopsTheXplScan) {
    stopSignal = SIGINT;
    const CliRun run = runCli({"xpl", disc_->playlist.string(), "--tags"});
    EXPECT_EQ(run.status, kExitInterrupted);
    EXPECT_EQ(run.out, "Open VPLST000.XPL\nFilesize: " +
                           std::to_string(fs::file_size(disc_->playlist)) + " bytes\nDone.\n\n")
        << "no tag was read";
}

// The built program, as the system writes its path.
std::string program() {
    // The path is made absolute and given the native separators before it is quoted for the shell.
    return utf8FromPath(fs::absolute(pathFromUtf8(TARNWICK_CLI_PROGRAM)).make_preferred());
}

// Runs the built program through the shell with 2>&1, so a usage error's message on standard error
// is what each start is checked against. Help exits 0, while usage errors exit 2 with the reason
// first and the usage text after it.
TEST(CliProgram, HelpAndUsageExitStatuses) {
    const std::string quoted = sample::shellQuote(program());
    struct Case {
        std::string args;
        int status;
        std::string start;  // of standard output, or of standard error on a usage error
    };
    const Case cases[] = {
        {"--help", 0, "usage: tarnwick-cli read|demux|rebuild SOURCE [options]\n"},
        {"help", 0, "usage: tarnwick-cli read|demux|rebuild SOURCE [options]\n"},
        {"read --help", 0, "usage: tarnwick-cli read SOURCE [--playlist PLAYLIST [--title N]]"},
        {"demux -h", 0, "usage: tarnwick-cli demux SOURCE [-o DIR] [--streams LIST]"},
        {"xpl --help", 0, "usage: tarnwick-cli xpl PLAYLIST [--evo SOURCE]"},
        {"rebuild --help", 0, "usage: tarnwick-cli rebuild SOURCE [-o DIR] [--streams LIST]"},
        {"", 2, "tarnwick-cli: no command given\nusage: tarnwick-cli read|demux|rebuild"},
        {"read", 2, "tarnwick-cli: SOURCE is required\nusage: tarnwick-cli read SOURCE"},
        {"demux x --ext a,b", 2,
         "tarnwick-cli: --ext takes three extensions: VIDEO,AUDIO,SUB\nusage: tarnwick-cli demux"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const auto run = sample::runCommand(quoted + " " + c.args + " 2>&1");
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output.rfind(c.start, 0), 0u) << run.output;
    }
    // Without 2>&1 only standard output is captured; the full demux help must list --json and the
    // exit statuses.
    const auto help = sample::runCommand(quoted + " demux --help");
    EXPECT_NE(help.output.find("\n  --json FILE "), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("\nExit status: 0 done, 1 an error"), std::string::npos);
}

// Child processes with pipes, signals, FIFOs and file size limits are
// POSIX's; the Windows twins of these tests follow them.
#ifndef _WIN32

// Runs of the program as a child process, with a watchdog: a run that hangs
// fails instead of blocking the suite.
class CliProcess : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new sample::TempDir("tarnwick_cli_process");
        // Each file is larger than 4 MiB: its passes have a progress point.
        disc_ = new sample::SampleDisc(sample::writeSampleDisc(dir_->path() / "disc", 16));
    }
    static void TearDownTestSuite() {
        delete disc_;
        delete dir_;
    }
    // Removes whatever a previous case left, so every case starts from an empty folder.
    static fs::path freshFolder(const std::string& name) {
        const fs::path folder = dir_->path() / name;
        fs::remove_all(folder);
        fs::create_directories(folder);
        return folder;
    }
    // Sets a 120-second limit, after which a child still running is reported as timedOut instead
    // of blocking the suite.
    static sample::ChildOptions watched() {
        sample::ChildOptions options;
        options.limit = std::chrono::seconds(120);
        return options;
    }

    static sample::TempDir* dir_;
    static sample::SampleDisc* disc_;
};

sample::TempDir* CliProcess::dir_ = nullptr;
sample::SampleDisc* CliProcess::disc_ = nullptr;

// Puts FIFOs where the source, the second feature file and the first output file would be. Opening
// a FIFO waits for its other end, so the timedOut check shows each was refused by its type rather
// than opened.
TEST_F(CliProcess, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
    const fs::path layout = freshFolder("pipes");
    const fs::path video = layout / "HVDVD_TS";
    fs::create_directories(video);
    fs::copy_file(disc_->feature1, video / "FEATURE_1.EVO");
    const std::string pipe = (layout / "pipe.EVO").string();
    const std::string out = (layout / "out").string();
    fs::create_directories(out);
    for (const fs::path& name :
         {fs::path(pipe), video / "FEATURE_2.EVO", fs::path(out) / "FEATURE_1.VC-1.stream.0.mpv"}) {
        ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0) << name;
    }
    const std::string first = (video / "FEATURE_1.EVO").string();
    const std::string notAFile = "\". It is a pipe (FIFO), not a regular file.\n";
    // Every command that would go on into the second file passes the pipe
    // over and says so, in the log and as a warning.
    const std::string passedOver = "FEATURE_2.EVO is not a regular file (a FIFO): not continued.";
    const std::string written = (layout / "written").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string err;
        int passedOverTimes;  // once by each pass that would go on
    };
    // read passes over the pipe once, while demux and rebuild pass over it twice, because each
    // runs a read pass before its own pass.
    const Case cases[] = {
        {"a pipe as source", {"read", pipe}, 1, "Cannot open file \"" + pipe + notAFile, 0},
        {"a pipe as playlist", {"xpl", pipe}, 1, "Cannot open file \"" + pipe + notAFile, 0},
        {"a pipe as output",
         {"demux", first, "-o", out, "--no-continue", "--no-details"},
         1,
         "Cannot create file \"" + out + "/FEATURE_1.VC-1.stream.0.mpv" + notAFile,
         0},
        {"a pipe named as the second file",
         {"read", first, "--no-details"},
         0,
         "Warning: " + passedOver + "\n",
         1},
        {"demux with a pipe named as the second file",
         {"demux", first, "-o", written, "--no-details"},
         0,
         "Warning: " + passedOver + "\n",
         2},
        {"rebuild with a pipe named as the second file",
         {"rebuild", first, "-o", written, "--no-details"},
         0,
         "Warning: " + passedOver + "\n",
         2},
    };
    // Counts every hit of line in text, restarting the search one character after each hit.
    const auto times = [](const std::string& text, const std::string& line) {
        int count = 0;
        for (std::size_t at = text.find(line); at != std::string::npos;
             at = text.find(line, at + 1)) {
            ++count;
        }
        return count;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sample::ChildProcess child(cliCommand(c.args), watched());
        const auto run = child.finish();
        ASSERT_FALSE(run.timedOut) << "it waited for the pipe";
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.status, c.status);
        ASSERT_GE(run.err.size(), c.err.size());
        EXPECT_EQ(run.err.substr(run.err.size() - c.err.size()), c.err) << "after the progress";
        EXPECT_EQ(run.out.find("Continue on"), std::string::npos);
        if (c.status == 0) {
            EXPECT_NE(run.out.find("\nDone.\n"), std::string::npos) << "the first file was read";
        }
        // The passed-over notice appears in the log on standard output and again as a Warning on
        // standard error, the same number of times.
        EXPECT_EQ(times(run.out, "\n" + passedOver + "\n"), c.passedOverTimes) << run.out;
        EXPECT_EQ(times(run.err, "Warning: " + passedOver + "\n"), c.passedOverTimes);
    }
    // Without the second file the outputs carry no "_2" mark.
    EXPECT_TRUE(fs::exists(fs::path(written) / "FEATURE_1.rebuilt.EVO"));
    EXPECT_TRUE(fs::exists(fs::path(written) / "FEATURE_1.VC-1.stream.0.mpv"));
}

// Makes a complete reference demux in-process first. Each stopped child must then leave the same
// file names, with contents that are prefixes of the reference. The video file must be neither
// empty nor whole.
TEST_F(CliProcess, StopSignalsEndThePassLikeCancel) {
    const std::string source = disc_->feature1.string();
    // Progress off a terminal only when asked for: here it paces the child.
    const std::vector<std::string> options = {"--no-details", "--progress"};
    std::vector<std::string> demux = {"demux", source};
    demux.insert(demux.end(), options.begin(), options.end());
    const fs::path whole = freshFolder("whole");
    std::vector<std::string> wholeRun = demux;
    wholeRun.insert(wholeRun.end(), {"-o", whole.string()});
    ASSERT_EQ(runCli(wholeRun).status, kExitOk);
    // The progress that Read EVO writes before the demux pass starts: the
    // child may write that much and no more until the test reads, so it can
    // reach the demux pass's first progress point but not pass it unstopped.
    std::vector<std::string> read = {"read", source};
    read.insert(read.end(), options.begin(), options.end());
    // Measures, from a real run, how many bytes of progress a read pass writes to standard error;
    // this sets the child's error room below.
    const std::size_t readProgress = runCli(read).err.size();
    ASSERT_GT(readProgress, 0u);

    struct Case {
        int signal;
        int status;
    };
    // Exit statuses follow 128 plus the signal number: SIGTERM 15 gives 143, SIGHUP 1 gives 129
    // and SIGINT 2 gives 130.
    for (const Case c : {Case{SIGTERM, 143}, Case{SIGHUP, 129}, Case{SIGINT, 130}}) {
        SCOPED_TRACE(strsignal(c.signal));
        const fs::path stopped = freshFolder("stopped");
        std::vector<std::string> args = demux;
        args.insert(args.end(), {"-o", stopped.string()});
        sample::ChildOptions childOptions = watched();
        // Only 8 bytes beyond the read pass's progress fit before the child must wait for the test
        // to read, so it cannot run through the demux pass unstopped.
        childOptions.errorRoom = readProgress + 8;
        sample::ChildProcess child(cliCommand(args), childOptions);
        // Waiting for Creating makes sure the signal is sent after the demux pass has begun
        // writing outputs.
        ASSERT_TRUE(child.waitForOutput("\nCreating ")) << "the demux began";
        child.sendSignal(c.signal);
        const auto run = child.finish();
        ASSERT_FALSE(run.timedOut);
        ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
        EXPECT_EQ(run.status, c.status);
        const std::string end = "\nDone.\n\n";
        ASSERT_GE(run.out.size(), end.size());
        EXPECT_EQ(run.out.substr(run.out.size() - end.size()), end)
            << "no frame counts after a stop";
        // rfind equal to find means Continue on occurs at most once.
        EXPECT_EQ(run.out.rfind("Continue on"), run.out.find("Continue on"))
            << "only Read EVO went on into the second file";

        // A stop shortens outputs but must neither drop nor add a file.
        ASSERT_EQ(sample::filesIn(stopped), sample::filesIn(whole));
        for (const std::string& name : sample::filesIn(stopped)) {
            SCOPED_TRACE(name);
            const sample::Bytes part = sample::readFile((stopped / name).string());
            const sample::Bytes full = sample::readFile((whole / name).string());
            ASSERT_LE(part.size(), full.size());
            EXPECT_TRUE(std::equal(part.begin(), part.end(), full.begin())) << "not a prefix";
        }
        const std::string video = "FEATURE_1_2.VC-1.stream.0.mpv";
        EXPECT_GT(fs::file_size(stopped / video), 0u);
        EXPECT_LT(fs::file_size(stopped / video), fs::file_size(whole / video));
    }
}

// Ctrl-C, SIGTERM or SIGHUP during mkv end the file where the reading
// stopped: a whole Matroska file (its end written, as a finished one has
// it) that says so, with the status of the signal.
TEST_F(CliProcess, StopSignalsLeaveAWholeMkv) {
    // mkvmerge is needed to identify the stopped output, so the test is skipped without it.
    if (!sample::haveProgram("mkvmerge")) {
        GTEST_SKIP() << "mkvmerge is not installed (scripts/install-deps.sh test)";
    }
    const std::string source = disc_->feature1.string();
    const std::vector<std::string> options = {"--no-details", "--progress"};
    std::vector<std::string> read = {"read", source};
    read.insert(read.end(), options.begin(), options.end());
    // Measures the read pass's progress the same way as the demux test, to size the child's error
    // room.
    const std::size_t readProgress = runCli(read).err.size();
    ASSERT_GT(readProgress, 0u);
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        const fs::path stopped = freshFolder("stopped-mkv");
        const std::string mkv = (stopped / "part.mkv").string();
        std::vector<std::string> args = {"mkv", source, "-o", mkv};
        args.insert(args.end(), options.begin(), options.end());
        sample::ChildOptions childOptions = watched();
        childOptions.errorRoom = readProgress + 8;
        sample::ChildProcess child(cliCommand(args), childOptions);
        ASSERT_TRUE(child.waitForOutput("\nCreating ")) << "the pass began";
        child.sendSignal(signal);
        const auto run = child.finish();
        ASSERT_FALSE(run.timedOut);
        ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
        // SIGTERM gives 143 and SIGINT 130, 128 plus the signal number.
        EXPECT_EQ(run.status, signal == SIGTERM ? 143 : 130);
        EXPECT_NE(run.out.find("Stopped before the end: " + mkv + " holds what was read"),
                  std::string::npos)
            << run.out;
        // mkvmerge -J prints its identification as JSON; "recognized": true means it reads the
        // stopped file as Matroska.
        const auto identify = sample::runCommand("mkvmerge -J " + sample::shellQuote(mkv));
        EXPECT_EQ(identify.status, 0) << identify.output;
        EXPECT_NE(identify.output.find("\"recognized\": true"), std::string::npos);
    }
}

// With standard input, output and error closed (<&- >&- 2>&-), descriptors 0 to 2 are the lowest
// free ones. The child must still exit 0 and write exactly the files, byte for byte, that a normal
// in-process run writes.
TEST_F(CliProcess, ClosedStandardStreamsTakeNoOutputsPlace) {
    const std::vector<std::string> args = {"demux", disc_->feature1.string(), "--no-continue",
                                           "--no-details", "-o"};
    const fs::path expected = freshFolder("expected");
    std::vector<std::string> expectedRun = args;
    expectedRun.push_back(expected.string());
    ASSERT_EQ(runCli(expectedRun).status, kExitOk);
    const fs::path closed = freshFolder("closed");
    std::vector<std::string> closedRun = args;
    closedRun.push_back(closed.string());
    sample::ChildProcess child(cliCommand(closedRun) + " <&- >&- 2>&-", watched());
    const auto run = child.finish();
    ASSERT_FALSE(run.timedOut);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(sample::filesIn(closed), sample::filesIn(expected));
    for (const std::string& name : sample::filesIn(closed)) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(sample::readFile((closed / name).string()) ==
                    sample::readFile((expected / name).string()));
    }
}

// Each case loses standard output: either the pipe's reader is gone, or output goes to /dev/full,
// where writes fail with ENOSPC. The child must exit with kExitError rather than be killed by a
// signal. Its only error output is the system's reason.
TEST_F(CliProcess, LostStandardOutputIsAnError) {
    const std::vector<std::string> read = {"read", disc_->feature1.string(), "--no-details"};
    struct Case {
        const char* what;
        std::string command;
        bool readerGone;
        std::string reason;
    };
    const Case cases[] = {
        {"a pipe whose reader is gone", cliCommand(read), true, "Broken pipe"},
        {"a full disk", cliCommand(read) + " >/dev/full", false, "No space left on device"},
        {"help on a full disk", cliCommand({"read", "--help"}) + " >/dev/full", false,
         "No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sample::ChildOptions options = watched();
        options.outputReaderGone = c.readerGone;
        sample::ChildProcess child(c.command, options);
        const auto run = child.finish();
        ASSERT_FALSE(run.timedOut);
        ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
        EXPECT_EQ(run.status, kExitError);
        EXPECT_EQ(run.err, "Cannot write to standard output. " + c.reason + "\n");
    }
}

// ulimit -f in the shell caps the size of files the child may write. The demux must exit with
// kExitError rather than end by a signal, and its last error line is Stream write error.
TEST_F(CliProcess, AFileSizeLimitIsAStreamWriteError) {
    const fs::path out = freshFolder("limited");
    sample::ChildProcess child(
        "ulimit -f 200; " + cliCommand({"demux", disc_->feature1.string(), "--no-continue",
                                        "--no-details", "-o", out.string()}),
        watched());
    const auto run = child.finish();
    ASSERT_FALSE(run.timedOut);
    ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
    EXPECT_EQ(run.status, kExitError);
    const std::string end = "Stream write error\n";
    ASSERT_GE(run.err.size(), end.size());
    EXPECT_EQ(run.err.substr(run.err.size() - end.size()), end);
}

#else  // _WIN32

// The first Ctrl-C or Ctrl-Break is handled: it returns true and sets stopSignal to SIGINT. A
// second of the same kind returns false, leaving it to the system. A close event is not handled
// and leaves stopSignal at 0.
TEST(CliWindows, CtrlCAndCtrlBreakStopThePassThenEndTheProgram) {
    for (const unsigned long event : {CTRL_C_EVENT, CTRL_BREAK_EVENT}) {
        SCOPED_TRACE(event);
        // Cleared for each event, so the first call for each kind is the handled one.
        stopSignal = 0;
        EXPECT_TRUE(onConsoleControl(event));
        EXPECT_EQ(stopSignal, SIGINT);
        EXPECT_FALSE(onConsoleControl(event))
            << "the second one is the system's: it ends the program";
    }
    stopSignal = 0;
    EXPECT_FALSE(onConsoleControl(CTRL_CLOSE_EVENT));
    EXPECT_EQ(stopSignal, 0);
}

// Calling onConsoleControl directly raises stopSignal as a real Ctrl-Break would. The read then
// stops with kExitInterrupted and does not go on into the second file.
TEST_F(Cli, CtrlBreakStopsLikeCancelAndExitsWith130) {
    const fs::path big = dir_->path() / "big-break" / "HVDVD_TS" / "FEATURE_1.EVO";
    sample::writeSampleDisc(dir_->path() / "big-break", 12);
    ASSERT_TRUE(onConsoleControl(CTRL_BREAK_EVENT));
    const CliRun run = runCli({"read", big.string(), "--full", "--no-details"});
    EXPECT_EQ(run.status, kExitInterrupted);
    EXPECT_NE(run.out.find("Done.\n\n"), std::string::npos);
    EXPECT_EQ(run.out.find("Continue on"), std::string::npos);
}

// The program itself, started by the system with a command line in UTF-16:
// its arguments reach it whole, and its log is UTF-8 with the same line
// ends as on every platform.
TEST_F(Cli, TheProgramTakesItsArgumentsAsTheSystemGivesThem) {
    const std::string feature = "フィーチャー";
    const NonAsciiDisc disc = writeNonAsciiDisc(dir_->path() / "program");
    const fs::path out = disc.root / pathFromUtf8("出力");
    fs::create_directories(out);
    const auto run = sample::runCommand(sample::shellQuote(program()) + " demux " +
                                        sample::shellQuote(utf8FromPath(disc.first)) + " -o " +
                                        sample::shellQuote(utf8FromPath(out)) + " --no-details" +
                                        sample::discardingErrors());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.rfind("Opening file " + feature + "_1.EVO\n", 0), 0u) << run.output;
    EXPECT_EQ(run.output.find('\r'), std::string::npos);
    const CliRun inProcess =
        runCli({"demux", utf8FromPath(disc.first), "-o", utf8FromPath(out), "--no-details"});
    EXPECT_EQ(run.output, inProcess.out) << "the same log as the command run in-process";
    EXPECT_TRUE(fs::exists(out / pathFromUtf8(feature + "_1_2.VC-1.stream.0.mpv")));
}

#endif  // _WIN32

}  // namespace
}  // namespace tarnwick::cli
