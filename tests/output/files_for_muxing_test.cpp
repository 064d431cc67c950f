// "Files for muxing": the same streams as a plain Demux, each under its
// codec's extension, LPCM as a WAV file and subpictures as PGS subtitles.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/paths.h"
#include "engine/program_state.h"
#include "engine/read_evo.h"
#include "output/demux_command.h"
#include "tests/support/command.h"
#include "tests/support/disc_fixture.h"
#include "tools/sample_disc.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Each test builds the sample disc afresh and runs Read EVO and then Demux on it. A plain run and
// a for-muxing run of the same feature can then be compared file by file.
class FilesForMuxing : public testing::Test {
  protected:
    // Read EVO and Demux of the sample feature's first file into `folder`.
    std::vector<std::string> demuxInto(const std::string& folder, bool forMuxing) {
        test::DiscFixture disc;
        const auto sample = sample::writeSampleDisc(disc.dir.path() / "disc");
        disc.choose(sample.feature1.string());
        // Only the for-muxing option and the working folder differ between calls; continue and
        // details are switched off in both.
        disc.state.options.cbContinue = false;
        disc.state.options.cbDetails = false;
        disc.state.options.cbFilesForMuxing = forMuxing;
        disc.state.options.eWorkdir = folder;
        fs::create_directories(folder);
        readEvoCommand(disc.state, disc.host);
        // A fresh host before Demux keeps the read's lines and warnings out of what is returned
        // and kept.
        disc.host = test::RecordingHost();
        demuxCommand(disc.state, disc.host);
        warnings = disc.host.warnings;
        return disc.host.lines;
    }
    Bytes file(const std::string& folder, const std::string& name) {
        return test::readFile(folder + "/" + name);
    }

    test::TempDir dir{"tarnwick_muxing"};
    std::vector<std::string> warnings;
};

TEST_F(FilesForMuxing, CodecExtensionsWavAndPgsBesideUnchangedStreams) {
    const std::string plain = dir.file("plain");
    const std::string muxing = dir.file("muxing");
    demuxInto(plain, false);
    const std::vector<std::string> log = demuxInto(muxing, true);
    // warnings.front() is evaluated only when the check fails, which is when there is a warning to
    // show.
    EXPECT_TRUE(warnings.empty()) << warnings.front();

    // For muxing, each stream takes its codec's extension, LPCM becomes .wav, and the subpicture
    // files keep .sup.
    EXPECT_EQ(
        test::filesIn(muxing),
        (std::vector<std::string>{"FEATURE_1.DD+.stream.00.eac3", "FEATURE_1.DD+.stream.01.eac3",
                                  "FEATURE_1.DTSHD.stream.02.dts", "FEATURE_1.LPCM.stream.03.wav",
                                  "FEATURE_1.MLP.stream.04.thd", "FEATURE_1.Subpicture.00.sup",
                                  "FEATURE_1.Subpicture.01.sup", "FEATURE_1.Subpicture.02.sup",
                                  "FEATURE_1.VC-1.stream.0.vc1"}));
    // The log names the WAV by its full path, built with the platform's separator.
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
    // Streams that only get a new extension must match the plain ones byte for byte.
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
    // The data size is read little-endian; the last byte is widened first so its shift by 24 is
    // not done in int.
    const std::size_t dataSize = wav[data + 4] | wav[data + 5] << 8 | wav[data + 6] << 16 |
                                 static_cast<std::size_t>(wav[data + 7]) << 24;
    EXPECT_EQ(dataSize, raw.size());
    // The samples run to the end of the file, with nothing after the data chunk.
    ASSERT_EQ(wav.size(), data + 8 + raw.size());
    bool swapped = true;
    // Each two-byte sample must appear with its bytes reversed; a trailing odd byte would go
    // unchecked.
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
        swapped = swapped && wav[data + 8 + i] == raw[i + 1] && wav[data + 8 + i + 1] == raw[i];
    }
    EXPECT_TRUE(swapped);

    // PGS: segments that begin "PG", one display set and one clear per unit.
    const Bytes pgs = file(muxing, "FEATURE_1.Subpicture.01.sup");
    ASSERT_GE(pgs.size(), 13u);
    EXPECT_EQ(std::string(pgs.begin(), pgs.begin() + 2), "PG");
    // These checks run only when ffprobe is installed: the .sup must probe as PGS, and the WAV
    // must decode to at least one frame.
    if (test::haveProgram("ffprobe")) {
        const auto probe =
            test::runCommand("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " +
                             test::shellQuote(muxing + "/FEATURE_1.Subpicture.01.sup"));
        EXPECT_EQ(probe.output, "hdmv_pgs_subtitle\n");
        const auto frames = test::runCommand(
            "ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 " +
            test::shellQuote(muxing + "/FEATURE_1.LPCM.stream.03.wav"));
        EXPECT_NE(frames.output, "0\n");
    }
}

// With the option off, the streams keep the .mpa and .mpv names and the subpictures stay raw,
// starting with SP rather than the PG of PGS.
TEST_F(FilesForMuxing, OffByDefaultTheNamesAreTheDesigns) {
    const std::string plain = dir.file("plain");
    demuxInto(plain, false);
    EXPECT_EQ(
        test::filesIn(plain),
        (std::vector<std::string>{"FEATURE_1.DD+.stream.00.mpa", "FEATURE_1.DD+.stream.01.mpa",
                                  "FEATURE_1.DTSHD.stream.02.mpa", "FEATURE_1.LPCM.stream.03.mpa",
                                  "FEATURE_1.MLP.stream.04.mpa", "FEATURE_1.Subpicture.00.sup",
                                  "FEATURE_1.Subpicture.01.sup", "FEATURE_1.Subpicture.02.sup",
                                  "FEATURE_1.VC-1.stream.0.mpv"}));
    const Bytes sub = file(plain, "FEATURE_1.Subpicture.00.sup");
    ASSERT_GE(sub.size(), 2u);
    EXPECT_EQ(std::string(sub.begin(), sub.begin() + 2), "SP") << "the raw units with records";
}

}  // namespace
}  // namespace tarnwick
