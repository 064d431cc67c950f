// The encoded sample disc taken to Matroska with the two commands a user
// types: `tarnwick-cli demux FEATURE_1.EVO --playlist VPLST000.XPL --ext codec
// --mkvmerge -o out`, then `mkvmerge @out/FEATURE_1.mkvmerge.json`. The MKV
// lists every track as the playlist describes it, ffmpeg decodes its audio
// and video, starts them as far apart as the source's own time stamps say,
// and renders its subtitles as the pictures that the sample put in.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sample/command.h"
#include "sample/encoded_piece.h"
#include "sample/encoded_sample.h"
#include "tests/peer/subtitle_shots.h"

namespace tarnwick {
namespace {

using sample::shellQuote;

// Three times a piece of two seconds: every stream starts over inside
// either file, and the cut between the files (at 3 s) lies inside a piece.
constexpr int kSeconds = 6;
constexpr int kPieceSeconds = 2;

// Start time in seconds per stream, as ffprobe reads a file, keyed by the
// stream's id in a program stream ("0x1e2", "0xc0", ...), else its index.
std::map<std::string, double> startTimes(const std::string& file) {
    const auto probe = sample::runCommand(
        "ffprobe -v error -show_entries stream=index,id,start_time -of csv=p=0 " +
        shellQuote(file));
    EXPECT_EQ(probe.status, 0) << file;
    std::map<std::string, double> starts;
    std::istringstream lines(probe.output);
    std::string index, id, start;
    while (std::getline(lines, index, ',') && std::getline(lines, id, ',') &&
           std::getline(lines, start)) {
        starts[id == "N/A" ? index : id] = std::stod(start);
    }
    return starts;
}

class EncodedSampleMkv : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        for (const char* program : {"ffmpeg", "ffprobe", "mkvmerge"}) {
            if (!sample::haveProgram(program)) {
                skipped_ = std::string(program) +
                           " is not installed (scripts/install-deps.sh test installs it)";
                return;
            }
        }
        try {
            sample::requireFfmpegEncoders({"libx264", "eac3", "dca", "truehd"});
        } catch (const std::runtime_error& error) {
            skipped_ = error.what();
            return;
        }
        dir_ = new sample::TempDir("tarnwick_encoded");
        try {
            disc_ = sample::writeEncodedSampleDisc(dir_->path() / "disc", kSeconds, kPieceSeconds);
        } catch (const std::runtime_error& error) {
            failure_ = error.what();
            return;
        }
        const std::string out = dir_->file("out");
        for (const std::string& command :
             {shellQuote(TARNWICK_CLI_PROGRAM) + " demux " + shellQuote(disc_.feature1.string()) +
                  " --playlist " + shellQuote(disc_.playlist.string()) +
                  " --ext codec --mkvmerge -o " + shellQuote(out) + " >/dev/null",
              "mkvmerge -q @" + shellQuote(out + "/FEATURE_1.mkvmerge.json")}) {
            const auto run = sample::runCommand(command + " 2>&1");
            if (run.status != 0) {
                failure_ = command + "\n" + run.output;
                return;
            }
        }
        mkv_ = out + "/FEATURE_1.mkv";
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        if (!skipped_.empty()) {
            GTEST_SKIP() << skipped_;
        }
        ASSERT_EQ(failure_, "");
    }

    static inline sample::TempDir* dir_ = nullptr;
    static inline sample::SampleDisc disc_;
    static inline std::string mkv_;
    static inline std::string skipped_;
    static inline std::string failure_;
};

TEST_F(EncodedSampleMkv, ListsEveryTrackTheTitleAndChaptersAsThePlaylistSays) {
    const auto identify = sample::runCommand("mkvmerge -J " + shellQuote(mkv_));
    ASSERT_EQ(identify.status, 0);
    const auto json = nlohmann::json::parse(identify.output);
    struct Track {
        const char* type;
        const char* codecId;   // Matroska's codec ids
        const char* language;  // as mkvmerge lists it: ISO 639-2
        const char* name;
        bool isDefault;
        int channels;  // audio
    };
    const Track expected[] = {
        {"video", "V_MPEG4/ISO/AVC", "und", "H.264.stream.0", true, 0},
        {"audio", "A_EAC3", "eng", "en", true, 6},
        {"audio", "A_EAC3", "eng", "Commentary", false, 6},
        {"audio", "A_DTS", "fre", "fr", false, 6},
        {"audio", "A_PCM/INT/LIT", "ger", "de", false, 2},
        {"audio", "A_TRUEHD", "eng", "en", false, 6},
        {"subtitles", "S_HDMV/PGS", "eng", "en", false, 0},
        {"subtitles", "S_HDMV/PGS", "fre", "fr", false, 0},
        {"subtitles", "S_HDMV/PGS", "ger", "de", false, 0},
    };
    const auto& tracks = json.at("tracks");
    ASSERT_EQ(tracks.size(), std::size(expected)) << identify.output;
    for (std::size_t n = 0; n < tracks.size(); ++n) {
        SCOPED_TRACE("track " + std::to_string(n));
        const auto& properties = tracks[n].at("properties");
        EXPECT_EQ(tracks[n].at("type"), expected[n].type);
        EXPECT_EQ(properties.at("codec_id"), expected[n].codecId);
        EXPECT_EQ(properties.at("language"), expected[n].language);
        EXPECT_EQ(properties.value("track_name", ""), expected[n].name);
        EXPECT_EQ(properties.at("default_track"), expected[n].isDefault);
        if (expected[n].channels != 0) {
            EXPECT_EQ(properties.at("audio_channels"), expected[n].channels);
        }
    }
    EXPECT_EQ(tracks[0].at("properties").at("pixel_dimensions"), "1920x1080");
    EXPECT_EQ(json.at("container").at("properties").at("title"), "The Sample Feature");
    ASSERT_EQ(json.at("chapters").size(), 1u);
    EXPECT_EQ(json.at("chapters")[0].at("num_entries"), kSeconds / 2);
}

TEST_F(EncodedSampleMkv, FfmpegDecodesEveryAudioAndVideoTrackWithoutError) {
    const auto decode = sample::runCommand("ffmpeg -nostdin -v error -i " + shellQuote(mkv_) +
                                           " -map 0:v -map 0:a -f null - 2>&1");
    EXPECT_EQ(decode.status, 0);
    EXPECT_EQ(decode.output, "");
    const auto count = sample::runCommand(
        "ffprobe -v error -select_streams v -count_packets -show_entries stream=nb_read_packets "
        "-of csv=p=0 " +
        shellQuote(mkv_));
    EXPECT_EQ(count.output, std::to_string(kSeconds * 24) + "\n") << "every picture of the title";
}

TEST_F(EncodedSampleMkv, AudioStartsAsFarFromTheVideoAsTheSourcesTimeStampsSay) {
    auto source = startTimes(disc_.feature1.string());
    auto mkv = startTimes(mkv_);
    // The MKV lists the audio in slot order; ffprobe names the source's
    // streams by their ids.
    const char* audioIds[] = {"0xc0", "0xc1", "0x8a", "0xa3", "0xb4"};
    ASSERT_EQ(source.count("0x1e2"), 1u);
    for (int slot = 0; slot < 5; ++slot) {
        SCOPED_TRACE(audioIds[slot]);
        ASSERT_EQ(source.count(audioIds[slot]), 1u);
        const double expected = source[audioIds[slot]] - source["0x1e2"];
        EXPECT_LT(expected, -0.05) << "the sample starts its audio before the first picture";
        EXPECT_NEAR(mkv[std::to_string(1 + slot)] - mkv["0"], expected, 0.001);
    }
}

TEST_F(EncodedSampleMkv, SubtitlesShowThePicturesThatWerePutIn) {
    const test::Canvas canvas{1920, 1080};
    // The MKV starts its video where the source's first picture was shown.
    const auto ticks = [](double seconds) { return std::llround(seconds * 90000); };
    const std::int64_t shift =
        ticks(startTimes(mkv_)["0"]) - ticks(startTimes(disc_.feature1.string())["0x1e2"]);
    // ffmpeg's PGS decoder reads the palette as BT.709 at this size.
    const auto rgbaOf = [](const test::PlacedUnit& unit, int value) {
        const test::Rgb rgb = test::rgbOf(unit.content.palette[value], test::kBt709);
        const auto clamp = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
        return sample::Bytes{clamp(rgb.r), clamp(rgb.g), clamp(rgb.b),
                             static_cast<std::uint8_t>(255 - unit.content.transparency[value])};
    };
    const auto units = sample::encodedSampleSubpictures(kSeconds);
    for (int stream = 0; stream < 3; ++stream) {
        std::vector<test::PlacedUnit> placed;
        for (const sample::PlacedSubpicture& unit : units) {
            if (unit.stream == stream) {
                placed.push_back({unit.content, static_cast<std::uint32_t>(
                                                    static_cast<std::int64_t>(unit.pts) + shift)});
            }
        }
        ASSERT_GE(placed.size(), 3u);
        test::expectSameShots(test::renderSubtitles(*dir_, mkv_, canvas, "", stream), test::kBt709,
                              test::expectedShots(placed, canvas, rgbaOf), test::kBt709, canvas,
                              "subtitle track " + std::to_string(stream));
    }
}

}  // namespace
}  // namespace tarnwick
