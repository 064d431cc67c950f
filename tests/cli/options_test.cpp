// Every option of the command line and every way it fails, as a table: what
// each run prints, what status it ends with and what files it leaves.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/paths.h"
#include "cli/console_host.h"
#include "commands/program_state.h"
#include "sample/command.h"
#include "sample/evo_builder.h"
#include "sample/sample_disc.h"
#include "tests/cli/cli_run.h"
#include "tests/support/system_reasons.h"

namespace tarnwick::cli {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// One row of the option table: the command line to run, the exit status it must end with, text
// that standard output must and must not hold, text that standard error must hold, and what the
// output folder must hold afterwards.
struct Case {
    const char* what;
    std::vector<std::string> args;  // {F1}, {F2}, {P}, {OUT}, {DIR} stand for paths
    int status;
    std::vector<std::string> outHas;
    std::vector<std::string> outLacks;
    std::vector<std::string> errHas;  // empty: nothing on standard error
    // A bare {} in a row leaves this unset, so the folder goes unchecked; Names{} instead demands
    // an empty folder, as the failing demux rows do to show that nothing was created.
    std::optional<Names> files;       // what {OUT} holds afterwards
    // Applied through the hook handed to runCli, which sets the program state's limit to 524288
    // bytes (512 × 1024) before the run.
    bool lowLimit = false;            // the fast read stops after 512 KiB
};

// All tests of the suite share one temporary folder and one sample disc, built once before the
// first test and deleted after the last; the table rows refer to them through placeholders.
class Options : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new sample::TempDir("tarnwick_options");
        // Each file past 4 MiB: its passes show progress once.
        disc_ = new sample::SampleDisc(sample::writeSampleDisc(dir_->path() / "disc", 10));
        // A second disc folder holds copies of the first feature under two names, with no
        // FEATURE_2 beside them: FEATURE_1 there leads a playlist title to a missing next clip,
        // and OTHER is played by no title.
        const fs::path other = dir_->path() / "other" / "HVDVD_TS";
        fs::create_directories(other);
        fs::copy_file(disc_->feature1, other / "FEATURE_1.EVO");
        fs::copy_file(disc_->feature1, other / "OTHER.EVO");
        // A file of one repeated byte, from which the demux finds no stream to choose.
        sample::writeFile((other / "EMPTY.EVO").string(), sample::filled(300000, 0xAB));
        // The TitleSet element is never closed, so the playlist is not well-formed XML.
        std::ofstream(dir_->path() / "bad.xpl") << "<Playlist>\n  <TitleSet>\n</Playlist>\n";
        // A plain file, to stand where an output folder is asked for.
        sample::writeFile((dir_->path() / "a-file").string(), sample::counting(4));
    }
    // The disc is deleted before the folder it was written into.
    static void TearDownTestSuite() {
        delete disc_;
        delete dir_;
    }

    // Built anew on each call; the keys are the placeholders the table rows use.
    static std::map<std::string, std::string> places() {
        const fs::path other = dir_->path() / "other" / "HVDVD_TS";
        return {{"{F1}", disc_->feature1.string()},
                {"{P}", disc_->playlist.string()},
                {"{OUT}", (dir_->path() / "out").string()},
                {"{DIR}", dir_->path().string()},
                {"{LONE}", (other / "FEATURE_1.EVO").string()},
                {"{OTHER}", (other / "OTHER.EVO").string()},
                {"{EMPTY}", (other / "EMPTY.EVO").string()}};
    }
    // The places in a text, and a "/" after one as the system's separator;
    // {OUTJ} is {OUT} with its separator as a JSON string writes them;
    // {NOFILE} the system's reason for a file that is not there.
    static std::string placed(std::string text) {
        // The keys are replaced one after another in the map's order; "{OUT}" cannot match inside
        // "{OUTJ}" because its closing brace differs from the "J".
        auto all = places();
        // With the separator on the end, "{OUTJ}FEATURE_1_2..." reads as a path in the folder; the
        // JSON dump quotes and escapes the text, and the substring drops the two quotes, so a
        // backslash separator appears doubled, as in the report.
        const std::string out = all["{OUT}"] + kPathSeparator;
        all["{OUTJ}"] = nlohmann::json(out).dump().substr(1, nlohmann::json(out).dump().size() - 2);
        all["{NOFILE}"] = test::noSuchFileReason();
        for (const auto& [key, value] : all) {
            // Each search starts again from the front, since a replacement shifts the text after
            // it; the loop ends once no occurrence of the key is left.
            for (std::size_t at; (at = text.find(key)) != std::string::npos;) {
                // A key at the very end of the text compares an empty remainder with "/", which is
                // unequal, so no separator is added; for example "{OUT}/a" becomes the folder, the
                // system's separator and "a".
                const bool joined = text.compare(at + key.size(), 1, "/") == 0;
                text.replace(at, key.size() + (joined ? 1 : 0),
                             joined ? value + kPathSeparator : value);
            }
        }
        return text;
    }

    static sample::TempDir* dir_;
    static sample::SampleDisc* disc_;
};

sample::TempDir* Options::dir_ = nullptr;
sample::SampleDisc* Options::disc_ = nullptr;

// The last progress line of a pass over a file just past 4 MiB, which every "--progress" row
// expects on standard error.
const std::string kProgress = "4/4 Mbytes, Remaining time: ";
// Still holds a placeholder; the loop places every errHas part before searching for it.
const std::string kNotWellFormed = "{DIR}/bad.xpl\" is not well-formed XML: ";

// Each row runs in this process, in an output folder emptied beforehand, and is checked against
// its own expectations; SCOPED_TRACE names the failing row.
TEST_F(Options, EveryOptionAndErrorPath) {
    // The names the playlist's language and description labels give; both playlist demux rows, the
    // one for title 3 included, leave these same files.
    const Names labelled = {"FEATURE_1.2bitRLE.stream.00.en.sup",
                            "FEATURE_1.2bitRLE.stream.01.fr.sup",
                            "FEATURE_1.2bitRLE.stream.02.de.sup",
                            "FEATURE_1.DD+.6ch.stream.00.en.mpa",
                            "FEATURE_1.DD+.6ch.stream.01.Commentary.mpa",
                            "FEATURE_1.DTS-HD.6ch.stream.02.fr.mpa",
                            "FEATURE_1.LPCM.2ch.stream.03.de.mpa",
                            "FEATURE_1.MLP.6ch.stream.04.en.mpa",
                            "FEATURE_1.VC-1.stream.0.mpv"};
    // Rows go by command, then runtime errors with status 1, then usage errors with status 2; a
    // missing output expectation is an empty list, which checks nothing.
    const Case cases[] = {
        // read
        {"read",
         {"read", "{F1}"},
         0,
         {"Continue on FEATURE_2.EVO\n", "   First PTS = ", "frames ("},
         {},
         {},
         {}},
        {"--no-continue", {"read", "{F1}", "--no-continue"}, 0, {}, {"Continue on"}, {}, {}},
        {"--no-details", {"read", "{F1}", "--no-details"}, 0, {}, {"First PTS"}, {}, {}},
        {"--no-count-frames", {"read", "{F1}", "--no-count-frames"}, 0, {}, {"frames ("}, {}, {}},
        {"the fast read stops at its limit",
         {"read", "{F1}"},
         0,
         {},
         {"Continue on", "frames ("},
         {},
         {},
         true},
        {"--full",
         {"read", "{F1}", "--full"},
         0,
         {"Continue on FEATURE_2.EVO\n", "frames ("},
         {},
         {},
         {},
         true},
        {"--progress", {"read", "{F1}", "--progress"}, 0, {}, {}, {kProgress}, {}},
        {"--playlist",
         {"read", "{F1}", "--playlist", "{P}"},
         0,
         {"Title 2 of VPLST000.XPL: The Sample Feature\n"},
         {"FEATURE_3"},
         {},
         {}},
        {"--title",
         {"read", "{F1}", "--playlist", "{P}", "--title", "3"},
         0,
         {"Title 3 of VPLST000.XPL", "Continue on FEATURE_3.EVO\n"},
         {},
         {},
         {}},
        {"--json: the report on standard output, the log on standard error",
         {"read", "{F1}", "--json"},
         0,
         {"{\n  \"report_version\": 1,\n  \"command\": \"read\""},
         {"Opening file"},
         {"Opening file FEATURE_1.EVO\n"},
         {}},
        // demux
        {"demux -o",
         {"demux", "{F1}", "-o", "{OUT}", "--streams", "v0,a00"},
         0,
         {"Creating {OUT}/FEATURE_1_2.VC-1.stream.0.mpv\n", "Continue on FEATURE_2.EVO\n"},
         {},
         {},
         Names{"FEATURE_1_2.DD+.stream.00.mpa", "FEATURE_1_2.VC-1.stream.0.mpv"}},
        {"--output, --ext",
         {"demux", "{F1}", "--output", "{OUT}", "--streams", "v0,a02,s01", "--ext", "vc1,dts,sub",
          "--no-continue"},
         0,
         {},
         {},
         {},
         Names{"FEATURE_1.DTSHD.stream.02.dts", "FEATURE_1.Subpicture.01.sub",
               "FEATURE_1.VC-1.stream.0.vc1"}},
        {"--ext codec, --mkvmerge",
         {"demux", "{F1}", "-o", "{OUT}", "--streams", "v0,a03,s01", "--ext", "codec", "--mkvmerge",
          "--no-continue"},
         0,
         {"Creating {OUT}/FEATURE_1.LPCM.stream.03.wav\n",
          "Creating {OUT}/FEATURE_1.mkvmerge.json\n"},
         {},
         {},
         // The chapters come from the playlist beside the disc's EVO files.
         Names{"FEATURE_1.LPCM.stream.03.wav", "FEATURE_1.Subpicture.01.sup",
               "FEATURE_1.VC-1.stream.0.vc1", "FEATURE_1.chapters.xml", "FEATURE_1.mkvmerge.json"}},
        {"--subtitles pgs without the muxing mode",
         {"demux", "{F1}", "-o", "{OUT}", "--streams", "s00", "--subtitles", "pgs",
          "--no-continue"},
         0,
         {"Creating {OUT}/FEATURE_1.Subpicture.00.sup\n"},
         {},
         {},
         Names{"FEATURE_1.Subpicture.00.sup"}},
        {"--mkvmerge warns of what a Matroska file cannot hold",
         {"demux", "{F1}", "-o", "{OUT}", "--streams", "v0,s00", "--mkvmerge", "--no-continue"},
         0,
         {"Creating {OUT}/FEATURE_1.mkvmerge.json\n"},
         {},
         {"FEATURE_1.Subpicture.00.sup is left out of the mkvmerge job"},
         Names{"FEATURE_1.Subpicture.00.sup", "FEATURE_1.VC-1.stream.0.mpv",
               "FEATURE_1.chapters.xml", "FEATURE_1.mkvmerge.json"}},
        {"every stream by default",
         {"demux", "{F1}", "-o", "{OUT}", "--no-continue"},
         0,
         {},
         {},
         {},
         Names{"FEATURE_1.DD+.stream.00.mpa", "FEATURE_1.DD+.stream.01.mpa",
               "FEATURE_1.DTSHD.stream.02.mpa", "FEATURE_1.LPCM.stream.03.mpa",
               "FEATURE_1.MLP.stream.04.mpa", "FEATURE_1.Subpicture.00.sup",
               "FEATURE_1.Subpicture.01.sup", "FEATURE_1.Subpicture.02.sup",
               "FEATURE_1.VC-1.stream.0.mpv"}},
        {"--playlist",
         {"demux", "{F1}", "-o", "{OUT}", "--playlist", "{P}"},
         0,
         {"Title 2 of VPLST000.XPL"},
         {},
         {},
         labelled},
        {"--playlist --title",
         {"demux", "{F1}", "-o", "{OUT}", "--playlist", "{P}", "--title", "3"},
         0,
         {"Continue on FEATURE_3.EVO\n"},
         {},
         {"Warning: The title lists DD+.6ch.stream.05.es"},
         labelled},
        {"--json FILE, its folder made",
         {"demux", "{F1}", "-o", "{OUT}", "--streams", "v0", "--json", "{OUT}/reports/report.json"},
         0,
         {"Creating "},
         {},
         {},
         Names{"FEATURE_1_2.VC-1.stream.0.mpv", "reports"}},
        {"--json -",
         {"demux", "{F1}", "-o", "{OUT}", "--streams", "v0", "--json", "-"},
         0,
         {"\"output\": \"{OUTJ}FEATURE_1_2.VC-1.stream.0.mpv\""},
         {"Creating"},
         {"Creating {OUT}/FEATURE_1_2.VC-1.stream.0.mpv\n"},
         Names{"FEATURE_1_2.VC-1.stream.0.mpv"}},
        {"demux --progress",
         {"demux", "{F1}", "-o", "{OUT}", "--streams", "v0", "--progress"},
         0,
         {},
         {},
         {kProgress},
         Names{"FEATURE_1_2.VC-1.stream.0.mpv"}},
        {"a missing output folder is made",
         {"demux", "{F1}", "-o", "{OUT}/deeper/still", "--streams", "s00"},
         0,
         {},
         {},
         {},
         Names{"deeper"}},
        // xpl
        {"xpl --evo --tree",
         {"xpl", "{P}", "--evo", "{F1}", "--tree"},
         0,
         {"DD+.6ch.stream.00.en found!\n", "Chapter\n  00:00:00:00: Chapter 1\n"},
         {"<Title"},
         {},
         {}},
        {"xpl --tags",
         {"xpl", "{P}", "--tags"},
         0,
         {"<Playlist xmlns="},
         {"\nChapter\n  "},
         {},
         {}},
        {"xpl --progress", {"xpl", "{P}", "--progress"}, 0, {}, {}, {" bytes\n"}, {}},
        // rebuild
        {"rebuild -o --streams --no-continue",
         {"rebuild", "{F1}", "-o", "{OUT}", "--streams", "v0,a01", "--no-continue"},
         0,
         {"Creating {OUT}/FEATURE_1.rebuilt.EVO\n"},
         {},
         {},
         Names{"FEATURE_1.rebuilt.EVO"}},
        {"rebuild makes its folder",
         {"rebuild", "{F1}", "-o", "{OUT}/made", "--no-continue"},
         0,
         {},
         {},
         {},
         Names{"made"}},
        // errors
        {"a missing source",
         {"read", "{DIR}/NONE.EVO"},
         1,
         {"Opening file NONE.EVO\n"},
         {},
         {"Cannot open file \"{DIR}/NONE.EVO\". {NOFILE}\n"},
         {}},
        {"a missing playlist",
         {"demux", "{F1}", "-o", "{OUT}", "--playlist", "{DIR}/NONE.XPL"},
         1,
         {},
         {"Opening"},
         {"Cannot open file \"{DIR}/NONE.XPL\". {NOFILE}\n"},
         Names{}},
        {"a malformed playlist",
         {"read", "{F1}", "--playlist", "{DIR}/bad.xpl"},
         1,
         {},
         {},
         {kNotWellFormed},
         {}},
        {"a title the playlist lacks",
         {"demux", "{F1}", "-o", "{OUT}", "--playlist", "{P}", "--title", "7"},
         1,
         {},
         {},
         {"The playlist \"{P}\" has no title 7.\n"},
         Names{}},
        {"a source no title plays",
         {"demux", "{OTHER}", "-o", "{OUT}", "--playlist", "{P}"},
         1,
         {},
         {},
         {"No title of the playlist \"{P}\" plays OTHER.EVO.\n"},
         Names{}},
        {"a clip that is not there",
         {"demux", "{LONE}", "-o", "{OUT}", "--playlist", "{P}"},
         1,
         {},
         {"Opening"},
         {"Cannot open file \"" + placed("{LONE}").substr(0, placed("{LONE}").size() - 5) +
          "2.EVO\". {NOFILE}\n"},
         Names{}},
        {"a stream the source lacks",
         {"demux", "{F1}", "-o", "{OUT}", "--streams", "a09"},
         1,
         {},
         {"Creating"},
         {"No audio stream 9 was found in \"{F1}\"\n"},
         Names{}},
        {"nothing to demux",
         {"demux", "{EMPTY}", "-o", "{OUT}"},
         1,
         {"Done.\n"},
         {"Creating"},
         {"Nothing to demux: no stream is chosen.\n"},
         {}},
        {"an output folder that is a file",
         {"demux", "{F1}", "-o", "{DIR}/a-file"},
         1,
         {},
         {},
         {"Cannot create folder \"{DIR}/a-file\". Not a directory\n"},
         {}},
        {"a report that is the source",
         {"demux", "{F1}", "-o", "{OUT}", "--json", "{F1}"},
         1,
         {},
         {"Opening"},
         {"Cannot create file \"{F1}\". It is the file \"{F1}\" that the demux reads.\n"},
         Names{}},
        {"a playlist that is missing for xpl",
         {"xpl", "{DIR}/NONE.XPL"},
         1,
         {},
         {},
         {"Cannot open file \"{DIR}/NONE.XPL\". {NOFILE}\n"},
         {}},
        // usage errors
        {"no SOURCE", {"demux", "--streams", "v0"}, 2, {}, {}, {"SOURCE is required"}, {}},
        {"--title without --playlist",
         {"read", "{F1}", "--title", "2"},
         2,
         {},
         {},
         {"--title requires --playlist"},
         {}},
        {"--title 0",
         {"read", "{F1}", "--playlist", "{P}", "--title", "0"},
         2,
         {},
         {},
         {"a title number is a whole number from 1 on: '0'"},
         {}},
        {"--title x",
         {"demux", "{F1}", "--playlist", "{P}", "--title", "x"},
         2,
         {},
         {},
         {"a title number is a whole number from 1 on: 'x'"},
         {}},
        {"--json without FILE", {"demux", "{F1}", "--json"}, 2, {}, {}, {"--json"}, {}},
        {"--subtitles of another form",
         {"demux", "{F1}", "--subtitles", "vobsub"},
         2,
         {},
         {},
         {"--subtitles takes raw or pgs: 'vobsub'"},
         {}},
        {"read --json takes no FILE",
         {"read", "{F1}", "--json", "r.json"},
         2,
         {},
         {},
         {"not expected"},
         {}},
        {"no --playlist for rebuild",
         {"rebuild", "{F1}", "--playlist", "{P}"},
         2,
         {},
         {},
         {"--playlist"},
         {}},
        {"no -o for read", {"read", "{F1}", "-o", "{OUT}"}, 2, {}, {}, {"-o"}, {}},
        {"an unknown command", {"play", "{F1}"}, 2, {}, {}, {"unknown command 'play'"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row gets a new empty folder, so files from an earlier row never reach its files
        // check.
        const fs::path out = placed("{OUT}");
        fs::remove_all(out);
        fs::create_directories(out);
        std::vector<std::string> args;
        for (const std::string& arg : c.args) {
            args.push_back(placed(arg));
        }
        // The hook sees the program state before the command runs; only rows marked lowLimit lower
        // the fast read's limit, and the "--full" row still expects the continuation and frame
        // counts under it.
        const CliRun run = runCli(args, [&c](ProgramState& state) {
            if (c.lowLimit) {
                state.fastCheckLimit = 524288;
            }
        });
        EXPECT_EQ(run.status, c.status) << run.err;
        for (const std::string& part : c.outHas) {
            EXPECT_NE(run.out.find(placed(part)), std::string::npos) << part << "\n" << run.out;
        }
        for (const std::string& part : c.outLacks) {
            EXPECT_EQ(run.out.find(placed(part)), std::string::npos) << part << "\n" << run.out;
        }
        // An empty errHas list makes any text on standard error fail the row, an unexpected
        // warning included.
        if (c.errHas.empty()) {
            EXPECT_EQ(run.err, "");
        }
        for (const std::string& part : c.errHas) {
            EXPECT_NE(run.err.find(placed(part)), std::string::npos) << part << "\n" << run.err;
        }
        if (c.files) {
            EXPECT_EQ(sample::filesIn(out), *c.files);
        }
    }
}

// The report is parsed strictly, so a second document or trailing text after the first would make
// the parse throw and the test fail.
TEST_F(Options, TheReportFileHoldsOneDocument) {
    // A folder of its own, left in place after the first run, so the second run meets the stream
    // file the first one wrote.
    const fs::path out = dir_->path() / "report";
    fs::create_directories(out);
    const std::string report = (out / "r.json").string();
    const CliRun run = runCli({"demux", disc_->feature1.string(), "-o", out.string(), "--streams",
                               "v0", "--no-details", "--json", report});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    std::ifstream in(report);
    const auto document = nlohmann::json::parse(in);
    EXPECT_EQ(document["command"], "demux");
    // The report names each output by its full path in the output folder, as the program joins it.
    EXPECT_EQ(document["streams"][0]["output"], (out / "FEATURE_1_2.VC-1.stream.0.mpv").string());
    // Refused when it would be one of the outputs, after they were written.
    const CliRun clash =
        runCli({"demux", disc_->feature1.string(), "-o", out.string(), "--streams", "v0",
                "--no-details", "--json", (out / "FEATURE_1_2.VC-1.stream.0.mpv").string()});
    EXPECT_EQ(clash.status, kExitError);
    EXPECT_NE(clash.err.find("It is the same file as the output"), std::string::npos) << clash.err;
}

// A pass's progress at `mib` of 8 MiB with `seconds` to go.
Progress passProgress(int mib, int seconds) {
    // Shifting by 20 turns mebibytes into bytes: 4 gives 4194304 of 8388608; the remaining time is
    // a fraction of a day, so one second is 1/86400 and prints as 0:00:01.
    return {std::int64_t{mib} << 20, std::int64_t{8} << 20, Progress::Unit::Mebibytes,
            Days(seconds / 86400.0), ""};
}

// On a terminal the progress line is rewritten in place and cleared before
// any line of the log or warning, so that none of them starts behind it.
TEST(ConsoleProgress, ClearedBeforeEveryLineOnATerminal) {
    // Both streams go to one temporary file, so log, warnings and progress land there in the order
    // they were written.
    std::FILE* both = std::tmpfile();
    {
        // In place, each progress line starts with a carriage return and ends with an erase to the
        // end of the line, with no newline; activity adds nothing to the file here.
        ConsoleHost host(both, both, ProgressStyle::InPlace);
        host.activity("Reading");
        host.progress(passProgress(4, 1));
        host.progress(passProgress(8, 0));
        host.log("Done.");
        host.progress(passProgress(8, 0));
        host.warn("careful");
        host.log("");
        host.progress(passProgress(1, 9));
    }
    // Each log or warning line is preceded by a clear only while a progress line is showing: the
    // empty log after the warning gets a bare newline, and closing the scope destroys the host,
    // which clears the last progress line.
    EXPECT_EQ(readAll(both),
              "\r4/8 Mbytes, Remaining time: 0:00:01\033[K"
              "\r8/8 Mbytes, Remaining time: 0:00:00\033[K"
              "\r\033[KDone.\n"
              "\r8/8 Mbytes, Remaining time: 0:00:00\033[K"
              "\r\033[KWarning: careful\n"
              "\n"
              "\r1/8 Mbytes, Remaining time: 0:00:09\033[K"
              "\r\033[K");

    std::FILE* lines = std::tmpfile();
    {
        // As lines, progress is written as a plain line ending in a newline, with no control
        // codes.
        ConsoleHost host(lines, lines, ProgressStyle::Lines);
        host.progress(passProgress(4, 1));
        host.log("Done.");
    }
    EXPECT_EQ(readAll(lines), "4/8 Mbytes, Remaining time: 0:00:01\nDone.\n");

    std::FILE* none = std::tmpfile();
    // A temporary file is no terminal: it gets no progress when the second argument is false and
    // line progress when it is true.
    EXPECT_EQ(progressStyleFor(none, false), ProgressStyle::None);
    EXPECT_EQ(progressStyleFor(none, true), ProgressStyle::Lines);
    {
        // With no progress style, progress writes nothing, while log lines are still written.
        ConsoleHost host(none, none, ProgressStyle::None);
        host.progress(passProgress(4, 1));
        host.log("Done.");
    }
    EXPECT_EQ(readAll(none), "Done.\n");
}

}  // namespace
}  // namespace tarnwick::cli
