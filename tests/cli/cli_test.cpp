#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/console_host.h"
#include "cli/session.h"
#include "tests/support/command.h"
#include "tests/support/evo_builder.h"
#include "tools/sample_disc.h"

namespace tarnwick::cli {
namespace {

namespace fs = std::filesystem;

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string readAll(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    std::fclose(file);
    return text;
}

CliRun runCli(const std::vector<std::string>& args) {
    CliRun run;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    try {
        run.status = runSession(parseArguments(args), out, err);
    } catch (const UsageError& error) {
        run.status = kExitUsage;
        std::fputs(error.reason.c_str(), err);
    }
    run.out = readAll(out);
    run.err = readAll(err);
    return run;
}

class Cli : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new test::TempDir("tarnwick_cli");
        disc_ = new sample::SampleDisc(sample::writeSampleDisc(dir_->path() / "disc", 4));
    }
    static void TearDownTestSuite() {
        delete disc_;
        delete dir_;
    }
    void TearDown() override { interruptRequested = 0; }

    static test::TempDir* dir_;
    static sample::SampleDisc* disc_;
};

test::TempDir* Cli::dir_ = nullptr;
sample::SampleDisc* Cli::disc_ = nullptr;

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
    EXPECT_NE(run.out.find("Creating " + (out / "FEATURE_1.DD+.stream.01.ec3").string() + "\n"),
              std::string::npos);
    EXPECT_EQ(run.out.substr(run.out.size() - 48),
              "\n48 frames (0:00:02 s) count in video stream 0.\n");
}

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
    EXPECT_EQ(run.err, size + "/" + size + " bytes\n");
}

TEST_F(Cli, XplWithoutASourceListsEveryTag) {
    const CliRun run = runCli({"xpl", disc_->playlist.string(), "--tags", "--tree"});
    EXPECT_EQ(run.status, kExitOk);
    const std::string start =
        "Open VPLST000.XPL\nFilesize: " + std::to_string(fs::file_size(disc_->playlist)) +
        " bytes\nDone.\n\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Playlist xmlns=";
    EXPECT_EQ(run.out.substr(0, start.size()), start);
    EXPECT_NE(run.out.find("\n  <MediaAttributeList>\n    <VideoAttributeItem index=\"1\""),
              std::string::npos);
    // The title was not looked for: the tree is the window's first one.
    const std::string end = "\n</Playlist>\n\nVideo\nAudio\nSubpicture\nChapter\n";
    EXPECT_EQ(run.out.substr(run.out.size() - end.size()), end);
}

TEST_F(Cli, DemuxWithAPlaylistNamesTheFilesAfterItsLabels) {
    const fs::path labelled = dir_->path() / "labelled";
    const fs::path plain = dir_->path() / "plain";
    fs::create_directories(labelled);
    fs::create_directories(plain);
    const CliRun run =
        runCli({"demux", disc_->feature1.string(), "--playlist", disc_->playlist.string(), "-o",
                labelled.string(), "--no-continue", "--no-details"});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(labelled)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{
                  "FEATURE_1.2bitRLE.stream.00.en.sup", "FEATURE_1.2bitRLE.stream.01.fr.sup",
                  "FEATURE_1.2bitRLE.stream.02.de.sup", "FEATURE_1.DD+.6ch.stream.00.en.mpa",
                  "FEATURE_1.DD+.6ch.stream.01.Commentary.mpa",
                  "FEATURE_1.DTS-HD.6ch.stream.02.fr.mpa", "FEATURE_1.LPCM.2ch.stream.03.de.mpa",
                  "FEATURE_1.MLP.6ch.stream.04.en.mpa", "FEATURE_1.VC-1.stream.0.mpv"}));
    // The labels rename the files; what they hold is what a plain demux writes.
    ASSERT_EQ(runCli({"demux", disc_->feature1.string(), "-o", plain.string(), "--no-continue",
                      "--no-details"})
                  .status,
              kExitOk);
    EXPECT_EQ(test::readFile((labelled / "FEATURE_1.DD+.6ch.stream.00.en.mpa").string()),
              test::readFile((plain / "FEATURE_1.DD+.stream.00.mpa").string()));
    EXPECT_EQ(test::readFile((labelled / "FEATURE_1.2bitRLE.stream.02.de.sup").string()),
              test::readFile((plain / "FEATURE_1.Subpicture.02.sup").string()));
}

TEST_F(Cli, XplErrorsAndUsage) {
    const CliRun missing = runCli({"xpl", (dir_->path() / "VPLST000.XPL").string()});
    EXPECT_EQ(missing.status, kExitError);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "Cannot open file \"" + (dir_->path() / "VPLST000.XPL").string() +
                               "\". No such file or directory\n");

    const std::vector<std::vector<std::string>> cases = {
        {"xpl"},
        {"xpl", "a", "b"},
        {"xpl", "a", "--evo"},
        {"xpl", "a", "-o", "dir"},
        {"read", "x", "--playlist", "p"},
        {"demux", "x", "--playlist"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_THROW(parseArguments(args), UsageError);
    }
    const Arguments parsed = parseArguments({"xpl", "P.XPL", "--tags", "--evo", "S.EVO"});
    EXPECT_EQ(parsed.playlist, "P.XPL");
    EXPECT_EQ(parsed.source, "S.EVO");
    EXPECT_TRUE(parsed.showTags);
    EXPECT_FALSE(parsed.showTree);
    EXPECT_EQ(usageText("xpl").rfind("usage: tarnwick-cli xpl PLAYLIST", 0), 0u);
}

TEST_F(Cli, RebuildKeepsTheChosenStreams) {
    const fs::path out = dir_->path() / "rebuild";
    fs::create_directories(out);
    const CliRun run = runCli({"rebuild", disc_->feature1.string(), "-o", out.string(), "--streams",
                               "v0,a01,a02,s01", "--no-continue", "--no-details"});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    const fs::path rebuilt = out / "FEATURE_1.rebuilt.EVO";
    EXPECT_EQ(tarnwick::test::filesIn(out), std::vector<std::string>{"FEATURE_1.rebuilt.EVO"});
    const std::string tail = "\nOpening file FEATURE_1.EVO\nFile size: 1 Mbytes.\nCreating " +
                             rebuilt.string() + "\nDone.\n\n";
    ASSERT_GE(run.out.size(), tail.size());
    EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail) << "Read EVO, then Rebuild";

    // Exactly the chosen streams, numbered anew; the unticked LPCM and MLP
    // streams are gone like the others.
    const CliRun read = runCli({"read", rebuilt.string(), "--no-details"});
    EXPECT_EQ(read.status, kExitOk);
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
    EXPECT_TRUE(test::readFile((out / "FEATURE_1.rebuilt.EVO").string()) ==
                test::readFile(disc_->feature1.string()));
}

TEST_F(Cli, ErrorsGoToStandardErrorWithStatusOne) {
    const CliRun missing = runCli({"read", (dir_->path() / "NONE.EVO").string()});
    EXPECT_EQ(missing.status, kExitError);
    EXPECT_EQ(missing.out, "Opening file NONE.EVO\n");
    EXPECT_EQ(missing.err, "Cannot open file \"" + (dir_->path() / "NONE.EVO").string() +
                               "\". No such file or directory\n");

    const CliRun notFound = runCli({"demux", disc_->feature1.string(), "-o", dir_->path().string(),
                                    "--streams", "a09", "--no-details"});
    EXPECT_EQ(notFound.status, kExitError);
    EXPECT_NE(notFound.err.find("No audio stream 9 was found"), std::string::npos) << notFound.err;

    const CliRun noFolder = runCli({"demux", disc_->feature1.string(), "-o",
                                    (dir_->path() / "missing").string(), "--no-details"});
    EXPECT_EQ(noFolder.status, kExitError);
    EXPECT_EQ(noFolder.err.rfind("Cannot create file \"", 0), 0u) << noFolder.err;

    const CliRun noRebuildFolder = runCli({"rebuild", disc_->feature1.string(), "-o",
                                           (dir_->path() / "missing").string(), "--no-details"});
    EXPECT_EQ(noRebuildFolder.status, kExitError);
    EXPECT_EQ(noRebuildFolder.err.rfind("Cannot create file \"", 0), 0u) << noRebuildFolder.err;
}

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

TEST_F(Cli, InterruptStopsLikeCancelAndExitsWith130) {
    // A file long enough for a progress step, where the interrupt is seen.
    const fs::path big = dir_->path() / "big" / "HVDVD_TS" / "FEATURE_1.EVO";
    sample::writeSampleDisc(dir_->path() / "big", 12);
    interruptRequested = 1;
    const CliRun run =
        runCli({"demux", big.string(), "-o", dir_->path().string(), "--full", "--no-details"});
    EXPECT_EQ(run.status, kExitInterrupted);
    EXPECT_EQ(run.out.find("Creating"), std::string::npos) << "no demux after a stopped read";
    EXPECT_NE(run.out.find("Done.\n\n"), std::string::npos);
    EXPECT_EQ(run.out.find("frames ("), std::string::npos);
    EXPECT_EQ(run.out.find("Continue on"), std::string::npos);
}

TEST(CliProgram, HelpAndUsageExitStatuses) {
    const std::string program = std::string(TARNWICK_BINARY_DIR) + "/cli/tarnwick-cli";
    const auto help = test::runCommand(test::shellQuote(program) + " demux --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("usage: tarnwick-cli demux SOURCE", 0), 0u) << help.output;
    const auto rebuildHelp = test::runCommand(test::shellQuote(program) + " rebuild --help");
    EXPECT_EQ(rebuildHelp.status, 0);
    EXPECT_EQ(rebuildHelp.output.rfind("usage: tarnwick-cli rebuild SOURCE", 0), 0u)
        << rebuildHelp.output;
    EXPECT_EQ(test::runCommand(test::shellQuote(program) + " 2>/dev/null").status, 2);
    EXPECT_EQ(test::runCommand(test::shellQuote(program) + " read 2>/dev/null").status, 2);
}

}  // namespace
}  // namespace tarnwick::cli
