// Every file a command writes (the streams, the mkvmerge job and its
// chapters, the report) is named and checked before anything is created: it
// never replaces a file the command reads, a name that cannot be made
// empties nothing, two runs into one folder leave each other's files whole,
// and a stopped run writes no job that claims the whole title.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sample/command.h"
#include "sample/evo_builder.h"
#include "sample/sample_disc.h"
#include "tests/cli/cli_run.h"

namespace tarnwick::cli {
namespace {

namespace fs = std::filesystem;
using sample::Bytes;
using Names = std::vector<std::string>;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class GuardedOutputs : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new sample::TempDir("tarnwick_guarded");
        disc_ = new sample::SampleDisc(sample::writeSampleDisc(dir_->path() / "disc", 4));
    }
    static void TearDownTestSuite() {
        delete disc_;
        delete dir_;
    }
    static fs::path freshFolder(const std::string& name) {
        const fs::path folder = dir_->path() / name;
        fs::remove_all(folder);
        fs::create_directories(folder);
        return folder;
    }
    // The inputs' bytes, to find them unchanged after each run.
    static std::vector<Bytes> inputs() {
        return {sample::readFile(disc_->feature1.string()),
                sample::readFile(disc_->feature2.string()),
                sample::readFile(disc_->playlist.string())};
    }

    static sample::TempDir* dir_;
    static sample::SampleDisc* disc_;
};

sample::TempDir* GuardedOutputs::dir_ = nullptr;
sample::SampleDisc* GuardedOutputs::disc_ = nullptr;

// A name of the job, the chapters or the report that leads to a file the
// command reads (by a hard link), or that is another output, is refused
// before the first stream's file is created.
TEST_F(GuardedOutputs, TheJobChaptersAndReportNeverReplaceAnInputOrEachOther) {
    const std::vector<Bytes> before = inputs();
    const std::string feature1 = disc_->feature1.string();
    const std::string playlist = disc_->playlist.string();
    struct Case {
        const char* what;
        std::string linkName;  // in the output folder; empty: no link
        std::string linkTarget;
        Names more;  // after demux SOURCE -o OUT --ext codec --mkvmerge
        std::string refused;
        std::string reason;
    };
    const std::string reads = "\". It is the file \"";
    const Case cases[] = {
        {"the job over the source",
         "FEATURE_1_2.mkvmerge.json",
         feature1,
         {},
         "FEATURE_1_2.mkvmerge.json",
         reads + feature1 + "\" that the demux reads."},
        {"the job over the second file",
         "FEATURE_1_2.mkvmerge.json",
         disc_->feature2.string(),
         {},
         "FEATURE_1_2.mkvmerge.json",
         reads + disc_->feature2.string() + "\" that the demux reads."},
        {"the chapters over the playlist",
         "FEATURE_1.chapters.xml",
         playlist,
         {"--playlist", playlist},
         "FEATURE_1.chapters.xml",
         reads + playlist + "\" that the demux reads."},
        {"the chapters over the source",
         "FEATURE_1.chapters.xml",
         feature1,
         {"--playlist", playlist},
         "FEATURE_1.chapters.xml",
         reads + feature1 + "\" that the demux reads."},
        {"the report over the playlist",
         "",
         "",
         {"--playlist", playlist, "--json", playlist},
         "",
         reads + playlist + "\" that the demux reads."},
        {"the report over the job",
         "",
         "",
         {"--json", "@OUT/FEATURE_1_2.mkvmerge.json"},
         "FEATURE_1_2.mkvmerge.json",
         "\". It is the same file as the output \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path out = freshFolder("links");
        if (!c.linkName.empty()) {
            fs::create_hard_link(c.linkTarget, out / c.linkName);
        }
        Names args = {"demux", feature1, "-o", out.string(), "--ext", "codec", "--mkvmerge"};
        for (const std::string& arg : c.more) {
            args.push_back(arg.rfind("@OUT/", 0) == 0 ? (out / arg.substr(5)).string() : arg);
        }
        const CliRun run = runCli(args);
        EXPECT_EQ(run.status, kExitError);
        const std::string name = c.refused.empty() ? playlist : (out / c.refused).string();
        EXPECT_EQ(run.err.rfind("Cannot create file \"" + name, 0), 0u) << run.err;
        EXPECT_TRUE(contains(run.err, c.reason)) << run.err;
        EXPECT_FALSE(contains(run.out, "Creating ")) << "nothing was created";
        EXPECT_EQ(sample::filesIn(out), c.linkName.empty() ? Names{} : Names{c.linkName});
        EXPECT_TRUE(inputs() == before) << "an input changed";
    }
}

// A label from the playlist that holds a folder break or is longer than a
// file name may be is refused before any output is created or emptied.
TEST_F(GuardedOutputs, LabelsThatCannotNameAFileEmptyNothing) {
    std::ifstream in(disc_->playlist, std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    const std::string commentary = "description=\"Commentary\"";
    ASSERT_NE(original.find(commentary), std::string::npos);
    for (const std::string& description : {std::string("a/b"), std::string(300, 'c')}) {
        SCOPED_TRACE(description.substr(0, 10));
        std::string text = original;
        for (std::size_t at = text.find(commentary); at != std::string::npos;
             at = text.find(commentary, at)) {
            text.replace(at, commentary.size(), "description=\"" + description + "\"");
        }
        const fs::path xpl = freshFolder("labels") / "VPLST000.XPL";
        std::ofstream(xpl, std::ios::binary) << text;
        const fs::path out = freshFolder("labelled");
        // What an earlier run left: it keeps its bytes.
        const Bytes earlier(5000, 0x42);
        sample::writeFile((out / "FEATURE_1.VC-1.stream.0.vc1").string(), earlier);

        const CliRun run = runCli({"demux", disc_->feature1.string(), "--playlist", xpl.string(),
                                   "-o", out.string(), "--ext", "codec", "--no-details"});
        EXPECT_EQ(run.status, kExitError);
        EXPECT_EQ(run.err.rfind(
                      "Cannot create file \"" + (out / "FEATURE_1.DD+.6ch.stream.01.").string(), 0),
                  0u)
            << run.err;
        EXPECT_FALSE(contains(run.out, "Creating ")) << run.out;
        EXPECT_EQ(sample::filesIn(out), Names{"FEATURE_1.VC-1.stream.0.vc1"});
        EXPECT_TRUE(sample::readFile((out / "FEATURE_1.VC-1.stream.0.vc1").string()) == earlier);
    }
}

#ifndef _WIN32

// Larger files: their passes have progress points at which a child can be
// held.
class GuardedRuns : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new sample::TempDir("tarnwick_runs");
        disc_ = new sample::SampleDisc(sample::writeSampleDisc(dir_->path() / "disc", 16));
    }
    static void TearDownTestSuite() {
        delete disc_;
        delete dir_;
    }
    static fs::path freshFolder(const std::string& name) {
        const fs::path folder = dir_->path() / name;
        fs::remove_all(folder);
        fs::create_directories(folder);
        return folder;
    }
    static Names demuxInto(const fs::path& out) {
        return {"demux",      disc_->feature1.string(), "-o",        out.string(), "--ext", "codec",
                "--mkvmerge", "--no-details",           "--progress"};
    }
    // A child that runs until its first progress line of the demux pass and
    // waits there until finish(): it has taken its names and created its files.
    static sample::ChildProcess heldAtItsDemux(const Names& args, std::size_t readProgress) {
        sample::ChildOptions options;
        options.limit = std::chrono::seconds(120);
        options.errorRoom = readProgress + 8;
        return sample::ChildProcess(cliCommand(args), options);
    }
    // What Read EVO (which every demux runs first) writes as progress.
    static std::size_t readProgress(const Names& more = {}) {
        Names args = {"read", disc_->feature1.string(), "--no-details", "--progress"};
        args.insert(args.end(), more.begin(), more.end());
        return runCli(args).err.size();
    }

    static sample::TempDir* dir_;
    static sample::SampleDisc* disc_;
};

sample::TempDir* GuardedRuns::dir_ = nullptr;
sample::SampleDisc* GuardedRuns::disc_ = nullptr;

// Two runs into one folder, again and again, the second started at set
// points of the first: while the first holds its names the second is
// refused at once and empties nothing; after it, the second runs as usual.
// Every finished file is whole.
TEST_F(GuardedRuns, TwoRunsIntoOneFolderLeaveEachOthersFilesWhole) {
    const fs::path whole = freshFolder("whole");
    ASSERT_EQ(runCli(demuxInto(whole)).status, kExitOk);
    const Names names = sample::filesIn(whole);
    ASSERT_TRUE(std::find(names.begin(), names.end(), "FEATURE_1_2.mkvmerge.json") != names.end());
    const std::size_t progress = readProgress();
    ASSERT_GT(progress, 0u);

    auto expectWhole = [&](const fs::path& out) {
        ASSERT_EQ(sample::filesIn(out), names);
        for (const std::string& name : names) {
            if (name.find(".mkvmerge.json") != std::string::npos) {
                continue;  // it names its own folder
            }
            EXPECT_TRUE(sample::readFile((out / name).string()) ==
                        sample::readFile((whole / name).string()))
                << name;
        }
    };
    // A run on the same source waits for nothing: the source is locked while
    // a pass reads it. One on a copy of the disc writes the same names.
    const fs::path copy = dir_->path() / "copy";
    fs::copy(disc_->feature1.parent_path().parent_path(), copy, fs::copy_options::recursive);
    Names other = demuxInto(dir_->path());
    other[1] = (copy / "HVDVD_TS" / "FEATURE_1.EVO").string();
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path out = freshFolder("shared");
        other[3] = out.string();
        sample::ChildProcess first = heldAtItsDemux(demuxInto(out), progress);
        ASSERT_TRUE(first.waitForOutput("\nCreating ")) << "the first run holds its names";
        // The second run, in process or as a child of its own.
        int status = -1;
        std::string err;
        if (round % 2 == 0) {
            const CliRun second = runCli(other);
            status = second.status;
            err = second.err;
        } else {
            sample::ChildProcess second(cliCommand(other));
            const auto run = second.finish();
            status = run.status;
            err = run.err;
        }
        EXPECT_EQ(status, kExitError);
        EXPECT_TRUE(contains(err, "Another run writes the same files now")) << err;
        const auto run = first.finish();
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, kExitOk) << run.err;
        expectWhole(out);
        // Once the first has ended, the next run takes the names.
        ASSERT_EQ(runCli(other).status, kExitOk);
        expectWhole(out);
    }
}

// A stopped Demux holds part of the title: no job or chapters claim the
// whole of it (one left from an earlier run goes), and the log and standard
// error say so.
TEST_F(GuardedRuns, AStoppedDemuxWritesNoJob) {
    const std::string playlist = disc_->playlist.string();
    const std::size_t progress = readProgress({"--playlist", playlist});
    const fs::path out = freshFolder("stopped");
    Names args = demuxInto(out);
    args.insert(args.end(), {"--playlist", playlist});
    ASSERT_EQ(runCli(args).status, kExitOk);
    ASSERT_TRUE(fs::exists(out / "FEATURE_1.mkvmerge.json"));
    ASSERT_TRUE(fs::exists(out / "FEATURE_1.chapters.xml"));
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        sample::ChildProcess child = heldAtItsDemux(args, progress);
        ASSERT_TRUE(child.waitForOutput("\nCreating "));
        child.sendSignal(signal);
        const auto run = child.finish();
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, 128 + signal);
        const std::string line =
            "Stopped before the end: the files hold only what was read, and no mkvmerge job is "
            "written.";
        EXPECT_TRUE(contains(run.out, "\n" + line + "\n")) << run.out;
        EXPECT_TRUE(contains(run.err, "Warning: " + line + "\n")) << run.err;
        EXPECT_FALSE(fs::exists(out / "FEATURE_1.mkvmerge.json"));
        EXPECT_FALSE(fs::exists(out / "FEATURE_1.chapters.xml"));
    }
}

// A FIFO at the job's name, or a current folder whose name is no UTF-8
// (the job's paths are absolute), is refused before the pass, in the
// program's own words.
TEST_F(GuardedRuns, WhatTheJobCannotTakeIsRefusedBeforeThePass) {
    const fs::path out = freshFolder("fifo");
    ASSERT_EQ(::mkfifo((out / "FEATURE_1_2.mkvmerge.json").c_str(), 0600), 0);
    sample::ChildOptions options;
    options.limit = std::chrono::seconds(60);
    sample::ChildProcess fifo(cliCommand(demuxInto(out)), options);
    const auto refused = fifo.finish();
    ASSERT_FALSE(refused.timedOut);
    EXPECT_EQ(refused.status, kExitError);
    EXPECT_TRUE(contains(refused.err,
                         "FEATURE_1_2.mkvmerge.json\". It is a pipe (FIFO), not a "
                         "regular file."))
        << refused.err;
    EXPECT_FALSE(contains(refused.out, "Creating ")) << "refused before the pass";

    const fs::path odd = freshFolder(std::string("odd\xFF"));
    sample::ChildProcess child("cd " + sample::shellQuote(odd.string()) + " && " +
                                   cliCommand({"demux", disc_->feature1.string(), "-o", "out",
                                               "--ext", "codec", "--mkvmerge", "--no-details"}),
                               options);
    const auto run = child.finish();
    EXPECT_EQ(run.status, kExitError);
    EXPECT_TRUE(contains(run.err, "is not UTF-8 text, which a mkvmerge option file must be"))
        << run.err;
    EXPECT_FALSE(contains(run.err, "json.exception")) << run.err;
    EXPECT_FALSE(contains(run.out, "Creating ")) << "refused before the pass";
}

#endif

}  // namespace
}  // namespace tarnwick::cli
