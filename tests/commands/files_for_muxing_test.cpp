// "Files for muxing": the same streams as a plain Demux, each under its
// codec's extension, LPCM as a WAV file and subpictures as PGS subtitles.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/output_guard.h"
#include "base/paths.h"
#include "commands/demux_command.h"
#include "commands/mkvmerge_job_step.h"
#include "commands/program_state.h"
#include "commands/read_evo.h"
#include "mux/chapter_xml.h"
#include "sample/command.h"
#include "sample/sample_disc.h"
#include "tests/support/disc_fixture.h"
#include "tests/support/recording_host.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using sample::Bytes;

class FilesForMuxing : public testing::Test {
  protected:
    // Read EVO and Demux of the sample feature's first file into `folder`.
    std::vector<std::string> demuxInto(const std::string& folder, bool forMuxing) {
        test::DiscFixture disc;
        const auto sample = sample::writeSampleDisc(disc.dir.path() / "disc");
        disc.choose(sample.feature1.string());
        disc.state.options.cbContinue = false;
        disc.state.options.cbDetails = false;
        disc.state.options.cbFilesForMuxing = forMuxing;
        disc.state.options.eWorkdir = folder;
        fs::create_directories(folder);
        readEvoCommand(disc.state, disc.host);
        disc.host = test::RecordingHost();
        demuxCommand(disc.state, disc.host);
        warnings = disc.host.warnings;
        return disc.host.lines;
    }
    Bytes file(const std::string& folder, const std::string& name) {
        return sample::readFile(folder + "/" + name);
    }

    sample::TempDir dir{"tarnwick_muxing"};
    std::vector<std::string> warnings;
};

TEST_F(FilesForMuxing, CodecExtensionsWavAndPgsBesideUnchangedStreams) {
    const std::string plain = dir.file("plain");
    const std::string muxing = dir.file("muxing");
    demuxInto(plain, false);
    const std::vector<std::string> log = demuxInto(muxing, true);
    EXPECT_TRUE(warnings.empty()) << warnings.front();

    EXPECT_EQ(
        sample::filesIn(muxing),
        (std::vector<std::string>{"FEATURE_1.DD+.stream.00.eac3", "FEATURE_1.DD+.stream.01.eac3",
                                  "FEATURE_1.DTSHD.stream.02.dts", "FEATURE_1.LPCM.stream.03.wav",
                                  "FEATURE_1.MLP.stream.04.thd", "FEATURE_1.Subpicture.00.sup",
                                  "FEATURE_1.Subpicture.01.sup", "FEATURE_1.Subpicture.02.sup",
                                  "FEATURE_1.VC-1.stream.0.vc1"}));
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "Creating " + muxing + kPathSeparator + "FEATURE_1.LPCM.stream.03.wav"),
              log.end());

    // Streams that a muxer takes as they are keep their bytes.
    const std::pair<const char*, const char*> same[] = {
        {"VC-1.stream.0.mpv", "VC-1.stream.0.vc1"},
        {"DD+.stream.00.mpa", "DD+.stream.00.eac3"},
        {"DTSHD.stream.02.mpa", "DTSHD.stream.02.dts"},
        {"MLP.stream.04.mpa", "MLP.stream.04.thd"},
    };
    for (const auto& [before, after] : same) {
        EXPECT_EQ(file(plain, std::string("FEATURE_1.") + before),
                  file(muxing, std::string("FEATURE_1.") + after))
            << after;
    }

    // The sample's LPCM is 16-bit mono at 48 kHz: the WAV's data chunk
    // holds the same samples with their bytes swapped.
    const Bytes raw = file(plain, "FEATURE_1.LPCM.stream.03.mpa");
    const Bytes wav = file(muxing, "FEATURE_1.LPCM.stream.03.wav");
    ASSERT_GE(wav.size(), 12u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
    const std::string text(wav.begin(), wav.end());
    const std::size_t data = text.find("data");
    ASSERT_NE(data, std::string::npos);
    const std::size_t dataSize = wav[data + 4] | wav[data + 5] << 8 | wav[data + 6] << 16 |
                                 static_cast<std::size_t>(wav[data + 7]) << 24;
    EXPECT_EQ(dataSize, raw.size());
    ASSERT_EQ(wav.size(), data + 8 + raw.size());
    bool swapped = true;
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
        swapped = swapped && wav[data + 8 + i] == raw[i + 1] && wav[data + 8 + i + 1] == raw[i];
    }
    EXPECT_TRUE(swapped);

    // PGS: segments that begin "PG", one display set and one clear per unit.
    const Bytes pgs = file(muxing, "FEATURE_1.Subpicture.01.sup");
    ASSERT_GE(pgs.size(), 13u);
    EXPECT_EQ(std::string(pgs.begin(), pgs.begin() + 2), "PG");
    if (sample::haveProgram("ffprobe")) {
        const auto probe =
            sample::runCommand("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " +
                               sample::shellQuote(muxing + "/FEATURE_1.Subpicture.01.sup"));
        EXPECT_EQ(probe.output, "hdmv_pgs_subtitle\n");
        const auto frames = sample::runCommand(
            "ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 " +
            sample::shellQuote(muxing + "/FEATURE_1.LPCM.stream.03.wav"));
        EXPECT_NE(frames.output, "0\n");
    }
}

TEST_F(FilesForMuxing, OffByDefaultTheNamesAreTheDesigns) {
    const std::string plain = dir.file("plain");
    demuxInto(plain, false);
    EXPECT_EQ(
        sample::filesIn(plain),
        (std::vector<std::string>{"FEATURE_1.DD+.stream.00.mpa", "FEATURE_1.DD+.stream.01.mpa",
                                  "FEATURE_1.DTSHD.stream.02.mpa", "FEATURE_1.LPCM.stream.03.mpa",
                                  "FEATURE_1.MLP.stream.04.mpa", "FEATURE_1.Subpicture.00.sup",
                                  "FEATURE_1.Subpicture.01.sup", "FEATURE_1.Subpicture.02.sup",
                                  "FEATURE_1.VC-1.stream.0.mpv"}));
    const Bytes sub = file(plain, "FEATURE_1.Subpicture.00.sup");
    ASSERT_GE(sub.size(), 2u);
    EXPECT_EQ(std::string(sub.begin(), sub.begin() + 2), "SP") << "the raw units with records";
}

// The job's --sync values are the streams' time stamp differences. In the
// sample (see its golden log) video stream 0 starts at PTS 0x16E3A = 93754 and
// every audio stream at 0x15F90 = 90000: the audio comes 3754 ticks = 41.7 ms
// early, so the video and the PGS subtitles, which count from the video's
// first picture, go 42 ms later and the audio not at all.
TEST_F(FilesForMuxing, TheJobsSyncValuesAreTheTimeStampDifferences) {
    test::DiscFixture disc;
    const auto sample = sample::writeSampleDisc(disc.dir.path() / "disc");
    disc.choose(sample.feature1.string());
    const std::string folder = dir.file("job");
    fs::create_directories(folder);
    disc.state.options.eWorkdir = folder;
    disc.state.options.cbFilesForMuxing = true;
    disc.state.options.cbMkvmergeJob = true;
    readEvoCommand(disc.state, disc.host);
    demuxCommand(disc.state, disc.host);

    const Bytes text = sample::readFile(folder + "/FEATURE_1_2.mkvmerge.json");
    const auto arguments = nlohmann::json::parse(text.begin(), text.end());
    std::map<std::string, std::string> syncOf;  // file name -> its --sync, "" for none
    std::string sync;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string argument = arguments[i];
        if (argument == "--sync") {
            sync = arguments[i + 1];
            ++i;
        } else if (argument.rfind("--", 0) == 0) {
            ++i;
        } else {
            syncOf[fs::path(argument).filename().string()] = sync;
            sync.clear();
        }
    }
    EXPECT_EQ(syncOf["FEATURE_1_2.VC-1.stream.0.vc1"], "0:42");
    for (const char* audio :
         {"FEATURE_1_2.DD+.stream.00.eac3", "FEATURE_1_2.DTSHD.stream.02.dts"}) {
        EXPECT_EQ(syncOf.count(audio), 1u) << audio;
        EXPECT_EQ(syncOf[audio], "") << audio;
    }
    EXPECT_EQ(syncOf["FEATURE_1_2.Subpicture.00.sup"], "0:42");
}

// The job lists what mkvmerge can read and nothing else: a file that stayed
// empty (LPCM in a format no WAV holds, a stream of damaged units) is named
// and left out. The playlist decides the default audio track (its track 1,
// here the third stream) and the chapters' language.
TEST_F(FilesForMuxing, TheJobLeavesOutEmptyFilesAndFollowsThePlaylist) {
    ProgramState state;
    const std::string prefix = dir.file("F");
    const std::vector<std::pair<DemuxedOutput, Bytes>> files = {
        {{StreamKind::Video, 0, 0xE0, "MPEG-2.stream.0", prefix + ".v.m2v"}, Bytes(100, 1)},
        {{StreamKind::Audio, 0, 0xC0, "DD+.stream.00", prefix + ".a0.eac3"}, Bytes(100, 2)},
        {{StreamKind::Audio, 1, 0xA1, "LPCM.stream.01", prefix + ".a1.wav", OutputForm::Wav},
         Bytes()},
        {{StreamKind::Audio, 2, 0xC2, "DD+.stream.02", prefix + ".a2.eac3"}, Bytes(100, 3)},
    };
    for (const auto& [output, bytes] : files) {
        sample::writeFile(output.path, bytes);
        state.demuxedOutputs.push_back(output);
    }
    auto audio = [](int track, int streamNumber) {
        Track listed;
        listed.kind = TrackKind::Audio;
        listed.track = track;
        listed.streamNumber = streamNumber;
        return listed;
    };
    Title title;
    title.displayName = "Tidewater";
    title.clips.emplace_back().tracks = {audio(2, 1), audio(3, 2), audio(1, 3)};
    Chapter chapter;
    chapter.titleTimeBegin = {"00:00:01:00", 1000};
    chapter.displayName = "Eins";
    title.chapters = {chapter};

    test::RecordingHost host;
    OutputGuard guard("demux");
    writeDemuxMkvmergeJob(state, host, prefix, JobTitle{title, "de"}, guard);
    EXPECT_EQ(host.warnings,
              std::vector<std::string>{prefix + ".a1.wav is left out of the mkvmerge job: it is "
                                                "empty: nothing of its stream could be written."});
    std::vector<std::optional<bool>> listed;
    for (const DemuxedOutput& output : state.demuxedOutputs) {
        listed.push_back(output.inMkvmergeJob);
    }
    EXPECT_EQ(listed, (std::vector<std::optional<bool>>{true, true, false, true}));

    const Bytes text = sample::readFile(prefix + ".mkvmerge.json");
    const auto arguments = nlohmann::json::parse(text.begin(), text.end());
    std::map<std::string, std::string> defaultOf;  // file name -> its default flag
    std::string flag;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string argument = arguments[i];
        if (argument == "--default-track-flag") {
            flag = arguments[i + 1];
        }
        if (argument.rfind("--", 0) == 0) {
            ++i;
        } else if (i > 1) {
            defaultOf[fs::path(argument).filename().string()] = flag;
        }
    }
    EXPECT_EQ(defaultOf, (std::map<std::string, std::string>{
                             {"F.v.m2v", "0:yes"}, {"F.a0.eac3", "0:no"}, {"F.a2.eac3", "0:yes"}}));
    const Bytes chapters = sample::readFile(prefix + ".chapters.xml");
    EXPECT_EQ(std::string(chapters.begin(), chapters.end()), chapterXml({{1000, "Eins"}}, "de"));
}

}  // namespace
}  // namespace tarnwick
