// The encoded sample disc taken to Matroska in the two ways a user has: the
// two commands `tarnwick-cli demux FEATURE_1.EVO --playlist VPLST000.XPL
// --ext codec --mkvmerge -o out`, then `mkvmerge @out/FEATURE_1.mkvmerge.json`;
// and the one pass `tarnwick-cli mkv FEATURE_1.EVO --playlist VPLST000.XPL
// -o out/one.mkv`. Each MKV lists every track as the playlist describes it,
// ffmpeg decodes its audio and video, starts them as far apart as the
// source's own time stamps say, and renders its subtitles as the pictures
// that the sample put in; the two hold the same frames at the same times.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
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

// The MKV of each way: "Job" (mkvmerge on the demultiplexed files) or
// "OnePass" (tarnwick-cli mkv).
class EncodedSampleMkv : public testing::TestWithParam<std::string> {
  protected:
    static void SetUpTestSuite() {
        if (dir_ || !skipped_.empty()) {
            return;  // the other suite made the files
        }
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
        dir_ = std::make_unique<sample::TempDir>("tarnwick_encoded");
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
              "mkvmerge -q @" + shellQuote(out + "/FEATURE_1.mkvmerge.json"),
              shellQuote(TARNWICK_CLI_PROGRAM) + " mkv " + shellQuote(disc_.feature1.string()) +
                  " --playlist " + shellQuote(disc_.playlist.string()) + " -o " +
                  shellQuote(out + "/one.mkv") + " >/dev/null"}) {
            const auto run = sample::runCommand(command + " 2>&1");
            if (run.status != 0) {
                failure_ = command + "\n" + run.output;
                return;
            }
        }
        jobMkv_ = out + "/FEATURE_1.mkv";
        onePassMkv_ = out + "/one.mkv";
    }
    static const std::string& mkvOf(const std::string& way) {
        return way == "Job" ? jobMkv_ : onePassMkv_;
    }

    void SetUp() override {
        if (!skipped_.empty()) {
            GTEST_SKIP() << skipped_;
        }
        ASSERT_EQ(failure_, "");
    }

    // Made once for both suites of the file.
    static inline std::unique_ptr<sample::TempDir> dir_;
    static inline sample::SampleDisc disc_;
    static inline std::string jobMkv_;
    static inline std::string onePassMkv_;
    static inline std::string skipped_;
    static inline std::string failure_;
};

// Both files at once.
class EncodedSampleMkvPair : public EncodedSampleMkv {
  protected:
    struct Packet {
        double ms = 0;
        bool key = false;
        std::string hash;
    };

    // Each packet of a track in file order: its time, its key flag, and the
    // MD5 of its payload (ffmpeg's framemd5 of a stream copy).
    static std::vector<Packet> packetsOf(const std::string& file, int track) {
        const std::string input = shellQuote(file) + " -map 0:" + std::to_string(track);
        const auto hashes = sample::runCommand("ffmpeg -nostdin -v error -i " + input +
                                               " -c copy -copyinkf -f framemd5 - 2>/dev/null");
        const auto flags = sample::runCommand(
            "ffprobe -v error -select_streams " + std::to_string(track) +
            " -show_entries packet=pts_time,flags -of csv=p=0 " + shellQuote(file));
        std::vector<Packet> packets;
        std::istringstream hashLines(hashes.output);
        std::istringstream flagLines(flags.output);
        std::string hashLine;
        std::string flagLine;
        while (std::getline(hashLines, hashLine)) {
            if (hashLine.empty() || hashLine[0] == '#') {
                continue;
            }
            Packet packet;
            packet.hash = hashLine.substr(hashLine.rfind(',') + 1);
            if (std::getline(flagLines, flagLine)) {
                const std::size_t comma = flagLine.find(',');
                packet.ms = std::stod(flagLine.substr(0, comma)) * 1000;
                packet.key = flagLine.find('K', comma) != std::string::npos;
            }
            packets.push_back(packet);
        }
        return packets;
    }
};

TEST_P(EncodedSampleMkv, ListsEveryTrackTheTitleAndChaptersAsThePlaylistSays) {
    const std::string& file = mkvOf(GetParam());
    const auto identify = sample::runCommand("mkvmerge -J " + shellQuote(file));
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

TEST_P(EncodedSampleMkv, FfmpegDecodesEveryAudioAndVideoTrackWithoutError) {
    const std::string& file = mkvOf(GetParam());
    const auto decode = sample::runCommand("ffmpeg -nostdin -v error -i " + shellQuote(file) +
                                           " -map 0:v -map 0:a -f null - 2>&1");
    EXPECT_EQ(decode.status, 0);
    EXPECT_EQ(decode.output, "");
    const auto count = sample::runCommand(
        "ffprobe -v error -select_streams v -count_packets -show_entries stream=nb_read_packets "
        "-of csv=p=0 " +
        shellQuote(file));
    EXPECT_EQ(count.output, std::to_string(kSeconds * 24) + "\n") << "every picture of the title";
}

TEST_P(EncodedSampleMkv, AudioStartsAsFarFromTheVideoAsTheSourcesTimeStampsSay) {
    const std::string& file = mkvOf(GetParam());
    auto source = startTimes(disc_.feature1.string());
    auto mkv = startTimes(file);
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

TEST_P(EncodedSampleMkv, SubtitlesShowThePicturesThatWerePutIn) {
    const std::string& file = mkvOf(GetParam());
    const test::Canvas canvas{1920, 1080};
    // The MKV starts its video where the source's first picture was shown.
    const auto ticks = [](double seconds) { return std::llround(seconds * 90000); };
    const std::int64_t shift =
        ticks(startTimes(file)["0"]) - ticks(startTimes(disc_.feature1.string())["0x1e2"]);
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
        test::expectSameShots(test::renderSubtitles(*dir_, file, canvas, "", stream), test::kBt709,
                              test::expectedShots(placed, canvas, rgbaOf), test::kBt709, canvas,
                              "subtitle track " + std::to_string(stream));
    }
}

// Frame by frame, the one pass holds what mkvmerge makes of the files that
// Demux wrote: the same payloads and key frames, at times within 1 ms. DTS
// is the exception: mkvmerge counts its frames from the first time stamp and
// drifts up to 2 ms from them; the one pass keeps each frame where its
// samples lie, 512 samples at 48 kHz after the one before.
TEST_F(EncodedSampleMkvPair, TheOnePassHoldsTheJobsFramesAtTheJobsTimes) {
    constexpr int kDtsTrack = 3;
    constexpr double kMsEpsilon = 1e-6;  // ffprobe's times are decimal
    for (int track = 0; track < 9; ++track) {
        SCOPED_TRACE("track " + std::to_string(track));
        const std::vector<Packet> job = packetsOf(jobMkv_, track);
        const std::vector<Packet> one = packetsOf(onePassMkv_, track);
        ASSERT_EQ(one.size(), job.size());
        ASSERT_FALSE(job.empty());
        for (std::size_t n = 0; n < job.size(); ++n) {
            SCOPED_TRACE("frame " + std::to_string(n));
            EXPECT_EQ(one[n].hash, job[n].hash);
            EXPECT_EQ(one[n].key, job[n].key);
            const double expectedMs =
                track == kDtsTrack ? job[0].ms + static_cast<double>(n) * 512 / 48 : job[n].ms;
            EXPECT_NEAR(one[n].ms, expectedMs, 1.0 + kMsEpsilon);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothWays, EncodedSampleMkv, testing::Values("Job", "OnePass"));

}  // namespace
}  // namespace tarnwick
