// Demux as a script wants it: whole titles by the playlist, and every stream
// of the source, also one that the fast read never reached.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "sample/command.h"
#include "sample/evo_builder.h"
#include "sample/sample_disc.h"
#include "tests/cli/cli_run.h"
#include "tests/support/late_streams.h"

namespace tarnwick::cli {
namespace {

namespace fs = std::filesystem;
using sample::Bytes;
using sample::operator+=;
using Names = std::vector<std::string>;

// Each stream's file as the playlist labels it, and as a plain demux of one
// file names it.
const std::pair<std::string, std::string> kLabelled[] = {
    {"VC-1.stream.0.mpv", "VC-1.stream.0.mpv"},
    {"DD+.6ch.stream.00.en.mpa", "DD+.stream.00.mpa"},
    {"DD+.6ch.stream.01.Commentary.mpa", "DD+.stream.01.mpa"},
    {"DTS-HD.6ch.stream.02.fr.mpa", "DTSHD.stream.02.mpa"},
    {"LPCM.2ch.stream.03.de.mpa", "LPCM.stream.03.mpa"},
    {"MLP.6ch.stream.04.en.mpa", "MLP.stream.04.mpa"},
    {"2bitRLE.stream.00.en.sup", "Subpicture.00.sup"},
    {"2bitRLE.stream.01.fr.sup", "Subpicture.01.sup"},
    {"2bitRLE.stream.02.de.sup", "Subpicture.02.sup"},
};

// Builds the expected listing for a whole title: the prefix, a dot and each playlist label, so
// "FEATURE_1" and "DD+.6ch.stream.00.en.mpa" give "FEATURE_1.DD+.6ch.stream.00.en.mpa". The names
// are sorted so the list has a fixed order to compare with sample::filesIn.
Names labelledNames(const std::string& prefix) {
    Names names;
    for (const auto& [label, plain] : kLabelled) {
        names.push_back(prefix + "." + label);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Substring test, used to look for log lines anywhere in a run's output.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// All tests in this suite share one sample disc. It is written once for the suite, together with
// each clip's single-file demux, which serves as the reference. A test that writes output takes a
// folder from fresh(), so folders from other tests or from earlier loop passes never mix in.
class WholeTitle : public testing::Test {
  protected:
    // The disc and the reference demuxes are made once because every test reads them and none
    // changes them. An ASSERT here only leaves this function, so a failed reference run shows up
    // as a failure here rather than stopping the tests.
    static void SetUpTestSuite() {
        dir_ = new sample::TempDir("tarnwick_title");
        disc_ = new sample::SampleDisc(sample::writeSampleDisc(dir_->path() / "disc", 4));
        // Each clip demultiplexed alone: what a title's files must hold, one
        // clip after another.
        for (const fs::path& clip : {disc_->feature1, disc_->feature2, disc_->feature3}) {
            // The folder is named after the clip's stem, for example "FEATURE_1". joined() looks
            // the clip up under that name.
            const fs::path out = dir_->path() / "single" / clip.stem();
            fs::create_directories(out);
            // --no-continue keeps each run to its own clip, so each reference file holds one
            // clip's stream under the plain demux name.
            ASSERT_EQ(runCli({"demux", clip.string(), "-o", out.string(), "--no-continue",
                              "--no-details"})
                          .status,
                      kExitOk);
        }
    }
    // The disc is deleted before the temporary folder that holds it, the reverse of the order they
    // were made in.
    static void TearDownTestSuite() {
        delete disc_;
        delete dir_;
    }

    // Concatenates one stream's reference files in the order the clips are given. With
    // {"FEATURE_1", "FEATURE_2"} and "DD+.stream.00.mpa" it reads
    // single/FEATURE_1/FEATURE_1.DD+.stream.00.mpa and then
    // single/FEATURE_2/FEATURE_2.DD+.stream.00.mpa. A title's labelled file must equal this.
    static Bytes joined(const Names& clips, const std::string& plain) {
        Bytes bytes;
        for (const std::string& clip : clips) {
            bytes +=
                sample::readFile((dir_->path() / "single" / clip / (clip + "." + plain)).string());
        }
        return bytes;
    }
    // Removes whatever a test or an earlier loop pass left in the folder, then returns the path
    // without creating it.
    static fs::path fresh(const std::string& name) {
        const fs::path folder = dir_->path() / name;
        fs::remove_all(folder);
        return folder;
    }
    // Every title demux uses the disc's playlist and --no-details. Extra arguments such as --title
    // or --streams are appended after these.
    static CliRun demuxTitle(const fs::path& source, const fs::path& out,
                             std::vector<std::string> more = {}) {
        std::vector<std::string> args = {
            "demux", source.string(), "--playlist",  disc_->playlist.string(),
            "-o",    out.string(),    "--no-details"};
        args.insert(args.end(), more.begin(), more.end());
        return runCli(args);
    }

    static sample::TempDir* dir_;
    static sample::SampleDisc* disc_;
};

sample::TempDir* WholeTitle::dir_ = nullptr;
sample::SampleDisc* WholeTitle::disc_ = nullptr;

TEST_F(WholeTitle, AFeatureInTwoFilesGivesTheLabelledFilesWithBothFilesData) {
    // Found by either file of the feature; named after its first clip.
    for (const fs::path& source : {disc_->feature1, disc_->feature2}) {
        SCOPED_TRACE(source.filename().string());
        // A new folder on each pass, so the second source's listing is checked on its own.
        const fs::path out = fresh("feature");
        const CliRun run = demuxTitle(source, out);
        ASSERT_EQ(run.status, kExitOk) << run.err;
        EXPECT_EQ(run.err, "");
        // rfind with position 0 is a prefix test. The log must begin with the title header, its
        // clip list and the first clip's opening line.
        EXPECT_EQ(run.out.rfind("Title 2 of VPLST000.XPL: The Sample Feature\n"
                                "   Clips: FEATURE_1.EVO, FEATURE_2.EVO\n"
                                "Opening file FEATURE_1.EVO\n",
                                0),
                  0u)
            << run.out;
        EXPECT_TRUE(
            contains(run.out, "Creating " + (out / "FEATURE_1.VC-1.stream.0.mpv").string() + "\n"));
        // FEATURE_3 belongs only to title 3, so title 2 must never open it or name it.
        EXPECT_FALSE(contains(run.out, "FEATURE_3"));
        EXPECT_EQ(sample::filesIn(out), labelledNames("FEATURE_1"));
        for (const auto& [label, plain] : kLabelled) {
            SCOPED_TRACE(label);
            const Bytes written = sample::readFile((out / ("FEATURE_1." + label)).string());
            EXPECT_FALSE(written.empty());
            // Each labelled file must hold both clips' data for that stream, first clip first.
            EXPECT_TRUE(written == joined({"FEATURE_1", "FEATURE_2"}, plain))
                << written.size() << " bytes";
        }
    }
}

// A title's name may hold any bytes: escape sequences and line breaks from
// the playlist reach neither the terminal nor the log as such, and a byte
// that is no UTF-8 shows as U+FFFD.
TEST_F(WholeTitle, LabelsReachTheLogAsTextWithoutControls) {
    // The test edits the sample playlist's text in memory. The sample disc itself stays as it is
    // for the other tests.
    std::ifstream in(disc_->playlist, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string name = "displayName=\"The Sample Feature\"";
    // Without this check, find would return npos on the next line, and replace would then throw
    // instead of failing cleanly.
    ASSERT_NE(text.find(name), std::string::npos);
    text.replace(text.find(name), name.size(),
                 "displayName=\"The \x1b[31mSample&#10;--output\xC2\x9B"
                 "2J \xff\x07"
                 "Feature\"");
    // The edited copy keeps the playlist's file name, so the log still names it as VPLST000.XPL,
    // as the expected line shows.
    const fs::path hostile = dir_->path() / "hostile" / "VPLST000.XPL";
    fs::create_directories(hostile.parent_path());
    std::ofstream(hostile, std::ios::binary) << text;

    const CliRun read =
        runCli({"read", disc_->feature1.string(), "--playlist", hostile.string(), "--no-details"});
    ASSERT_EQ(read.status, kExitOk) << read.err;
    EXPECT_EQ(read.out.rfind("Title 2 of VPLST000.XPL: The [31mSample --output2J \xEF\xBF\xBD"
                             "Feature\n",
                             0),
              0u)
        << read.out;
    // The xpl command prints the same name in its tree, so its output is checked with the same
    // rules.
    const CliRun tree = runCli({"xpl", hostile.string(), "--tags", "--tree"});
    ASSERT_EQ(tree.status, kExitOk) << tree.err;
    // Every byte of the outputs must be printable or a newline. Bytes of 0x80 and above pass this
    // test, so the multi-byte sequence taken from the name is searched for separately below.
    for (const std::string* output : {&read.out, &read.err, &tree.out}) {
        for (const char c : *output) {
            const auto byte = static_cast<unsigned char>(c);
            EXPECT_TRUE(byte >= 0x20 || c == '\n') << "control " << int(byte) << " in\n" << *output;
        }
        EXPECT_EQ(output->find("\xC2\x9B"), std::string::npos);
    }
}

TEST_F(WholeTitle, TitleNumberThreeReadsItsThreeClips) {
    const fs::path out = fresh("extended");
    // The source is still FEATURE_1.EVO. --title 3 picks the longer title that lists the same
    // clip.
    const CliRun run = demuxTitle(disc_->feature1, out, {"--title", "3"});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.out.rfind("Title 3 of VPLST000.XPL: The Sample Feature, Extended\n"
                            "   Clips: FEATURE_1.EVO, FEATURE_2.EVO, FEATURE_3.EVO\n",
                            0),
              0u)
        << run.out;
    // Each clip after the first shows a "Continue on" line in title order, and "Done." follows the
    // last.
    EXPECT_TRUE(contains(run.out,
                         "\nContinue on FEATURE_2.EVO\nContinue on FEATURE_3.EVO\n"
                         "Done.\n"))
        << "the demux went through all three";
    // The title also lists a Spanish track that no file holds: no file.
    EXPECT_EQ(run.err,
              "Warning: The title lists DD+.6ch.stream.05.es, which none of its files holds: no "
              "file is written for it.\n");
    // The track that no file holds adds no file, so the listing matches title 2's nine labelled
    // files.
    EXPECT_EQ(sample::filesIn(out), labelledNames("FEATURE_1"));
    for (const auto& [label, plain] : kLabelled) {
        SCOPED_TRACE(label);
        EXPECT_TRUE(sample::readFile((out / ("FEATURE_1." + label)).string()) ==
                    joined({"FEATURE_1", "FEATURE_2", "FEATURE_3"}, plain));
    }
}

TEST_F(WholeTitle, StreamsNarrowTheTitleToThoseBoxes) {
    const fs::path out = fresh("narrow");
    // The source is FEATURE_2.EVO, yet the outputs still take the name of title 3's first clip,
    // FEATURE_1.
    const CliRun run = demuxTitle(disc_->feature2, out, {"--title", "3", "--streams", "a01,s02"});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    // Unlike the full title 3 run, no warning appears for the track that no file holds.
    EXPECT_EQ(run.err, "") << "the unlisted choice is the user's";
    // a01 selects audio 01, the Commentary track, and s02 selects subpicture 02. These are the
    // only two files.
    EXPECT_EQ(sample::filesIn(out), (Names{"FEATURE_1.2bitRLE.stream.02.de.sup",
                                           "FEATURE_1.DD+.6ch.stream.01.Commentary.mpa"}));
    EXPECT_TRUE(sample::readFile((out / "FEATURE_1.DD+.6ch.stream.01.Commentary.mpa").string()) ==
                joined({"FEATURE_1", "FEATURE_2", "FEATURE_3"}, "DD+.stream.01.mpa"));
}

// The fast read stops after the block that passes this limit.
void lowLimit(ProgramState& state) {
    // 262144 bytes is 256 KiB.
    state.fastCheckLimit = 262144;
}

// Each test gets its own temporary folder with HVDVD_TS and ADV_OBJ in it. The source is written
// into HVDVD_TS, which is the path a playlist in ADV_OBJ names. dir is declared before source, and
// source's initializer needs dir's path.
class LateStreams : public testing::Test {
  protected:
    LateStreams() {
        fs::create_directories(dir.path() / "HVDVD_TS");
        fs::create_directories(dir.path() / "ADV_OBJ");
        sample::writeFile(source, late.file);
    }
    // Clears the output folder and demuxes with the low fast-read limit. The run is kept so tests
    // can check its out and err afterwards. Returns the names of the written files.
    Names demuxed(const std::vector<std::string>& more) {
        const fs::path out = dir.path() / "out";
        fs::remove_all(out);
        std::vector<std::string> args = {"demux", source, "-o", out.string(), "--no-details"};
        args.insert(args.end(), more.begin(), more.end());
        // Without lowLimit the read would reach the late streams, and the test would no longer
        // cover them.
        run = runCli(args, lowLimit);
        EXPECT_EQ(run.status, kExitOk) << run.err;
        return sample::filesIn(out);
    }
    Bytes output(const std::string& name) {
        return sample::readFile((dir.path() / "out" / name).string());
    }

    sample::TempDir dir{"tarnwick_late"};
    const test::LateStreams late = test::lateStreams(1200000, 1600000);
    const std::string source = (dir.path() / "HVDVD_TS" / "FEATURE_1.EVO").string();
    CliRun run;
};

TEST_F(LateStreams, DemuxWithoutStreamsWritesEveryStreamWithoutAFullRead) {
    // With no --streams, the late video, audio and subpicture streams get files along with the
    // early ones.
    EXPECT_EQ(demuxed({}), (Names{"FEATURE_1.DD.stream.00.mpa", "FEATURE_1.DTSHD.stream.03.mpa",
                                  "FEATURE_1.MPEG-2.stream.0.mpv", "FEATURE_1.MPEG-2.stream.1.mpv",
                                  "FEATURE_1.Subpicture.05.sup"}));
    EXPECT_TRUE(output("FEATURE_1.DTSHD.stream.03.mpa") == late.lateAudio);
    EXPECT_TRUE(output("FEATURE_1.Subpicture.05.sup") == late.lateSubpicture);
    EXPECT_TRUE(output("FEATURE_1.MPEG-2.stream.1.mpv") == late.lateVideo);
    // The late audio was never announced by the read, yet its file is whole. So the demux pass
    // itself must have written it.
    EXPECT_FALSE(contains(run.out, "DTS HD audio stream 3 found!")) << "the read never met it";

    // With --streams, only the named early streams are written. None of the late streams are.
    EXPECT_EQ(demuxed({"--streams", "v0,a00"}),
              (Names{"FEATURE_1.DD.stream.00.mpa", "FEATURE_1.MPEG-2.stream.0.mpv"}));
    // A late stream cannot be named: the read never found it, and says where it looked.
    const fs::path out = dir.path() / "named";
    const CliRun named =
        runCli({"demux", source, "-o", out.string(), "--streams", "a03", "--no-details"}, lowLimit);
    // Naming a late stream is an error, not an empty file.
    EXPECT_EQ(named.status, kExitError);
    EXPECT_EQ(named.err, "No audio stream 3 was found in \"" + source +
                             "\" (its first ~300 MB were read: --full reads all of it)\n");
}

TEST_F(LateStreams, AWholeTitleGetsItsLateListedStreamsOnly) {
    // The playlist lists one video and one audio track. The demux's source is the EVO of the clip
    // the playlist names.
    std::ofstream(dir.path() / "ADV_OBJ" / "VPLST000.XPL")
        << "<?xml version=\"1.0\"?>\n"
           "<Playlist xmlns=\"http://www.dvdforum.org/2005/HDDVDVideo/Playlist\">\n"
           "  <MediaAttributeList>\n"
           "    <VideoAttributeItem index=\"1\" codec=\"MPEG-2\"/>\n"
           "    <AudioAttributeItem index=\"1\" codec=\"DTS-HD\" channels=\"6\"/>\n"
           "  </MediaAttributeList>\n"
           "  <TitleSet>\n"
           "    <Title titleNumber=\"1\" displayName=\"Late\">\n"
           "      <PrimaryAudioVideoClip src=\"file:///dvddisc/HVDVD_TS/FEATURE_1.MAP\">\n"
           "        <Video track=\"1\" mediaAttr=\"1\"/>\n"
           "        <Audio track=\"1\" streamNumber=\"4\" mediaAttr=\"1\" description=\"late\"/>\n"
           "      </PrimaryAudioVideoClip>\n"
           "    </Title>\n"
           "  </TitleSet>\n"
           "</Playlist>\n";
    const Names names = demuxed({"--playlist", (dir.path() / "ADV_OBJ" / "VPLST000.XPL").string()});
    // Only the listed streams get files. The late audio file carries its playlist label, and the
    // unlisted late streams get none.
    EXPECT_EQ(names,
              (Names{"FEATURE_1.DTS-HD.6ch.stream.03.late.mpa", "FEATURE_1.MPEG-2.stream.0.mpv"}));
    EXPECT_TRUE(output("FEATURE_1.DTS-HD.6ch.stream.03.late.mpa") == late.lateAudio);
    // No warning appears, because every listed track was found.
    EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace tarnwick::cli
