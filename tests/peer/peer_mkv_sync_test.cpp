// A feature in two program streams made by ffmpeg: MPEG-2 video and audio
// (AC-3, or MPEG audio as on many DVDs) that starts 0.3 s after the first
// picture, the second file's time
// stamps going on after a gap. `tarnwick-cli mkv` puts every frame of both
// files where the source's time stamps put it, counted from the first
// picture, within 1 ms: across the audio's offset and across the gap.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sample/command.h"
#include "sample/encoded_piece.h"

namespace tarnwick {
namespace {

using sample::shellQuote;

// The time of each packet of a stream, in seconds, as ffprobe reads them. A
// packet without a time stamp of its own (ffmpeg's program streams leave it
// out now and then) lies after the one before by as much as ffmpeg's
// decoding times of the two lie apart.
std::vector<double> packetTimes(const std::string& file, const std::string& stream) {
    const auto probe = sample::runCommand("ffprobe -v error -select_streams " + stream +
                                          " -show_entries packet=pts_time,dts_time -of csv=p=0 " +
                                          shellQuote(file));
    EXPECT_EQ(probe.status, 0) << file;
    std::vector<double> times;
    double lastDts = 0;
    std::istringstream lines(probe.output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t comma = line.find(',');
        if (comma == std::string::npos) {
            continue;
        }
        const std::string pts = line.substr(0, comma);
        const std::string dtsText = line.substr(comma + 1);
        const double dts = dtsText.rfind("N/A", 0) == 0 ? lastDts : std::stod(dtsText);
        if (pts != "N/A") {
            times.push_back(std::stod(pts));
        } else if (!times.empty()) {
            times.push_back(times.back() + dts - lastDts);
        }
        lastDts = dts;
    }
    return times;
}

class PeerMkvSync : public testing::TestWithParam<std::string> {};

TEST_P(PeerMkvSync, EveryFrameLiesWhereTheSourcesTimeStampsPutIt) {
    for (const char* program : {"ffmpeg", "ffprobe"}) {
        if (!sample::haveProgram(program)) {
            GTEST_SKIP() << program << " is not installed (scripts/install-deps.sh test)";
        }
    }
    sample::TempDir dir("tarnwick_mkv_sync");
    const std::string inputs =
        "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 -itsoffset 0.3 -f lavfi -i "
        "sine=frequency=440:sample_rate=48000:duration=2 -c:v mpeg2video -c:a " +
        GetParam();
    const std::string first = dir.file("FEATURE_1.EVO");
    const std::string second = dir.file("FEATURE_2.EVO");
    for (const std::string& command :
         {"ffmpeg -nostdin -v error -y " + inputs + " -f vob " + shellQuote(first),
          // 2 s of pictures from 0.5 s on, then the next file from 3.5 s on.
          "ffmpeg -nostdin -v error -y " + inputs + " -output_ts_offset 3.5 -f vob " +
              shellQuote(second)}) {
        const auto made = sample::runCommand(command + " 2>&1");
        ASSERT_EQ(made.status, 0) << command << "\n" << made.output;
    }
    const std::string mkv = dir.file("one.mkv");
    const auto run = sample::runCommand(shellQuote(TARNWICK_CLI_PROGRAM) + " mkv " +
                                        shellQuote(first) + " -o " + shellQuote(mkv) + " 2>&1");
    ASSERT_EQ(run.status, 0) << run.output;

    // In the source, ffprobe numbers the video 0 and the audio 1, as the MKV.
    const std::vector<double> firstPictures = packetTimes(first, "0");
    ASSERT_FALSE(firstPictures.empty());
    const double origin = firstPictures.front();
    for (const char* stream : {"0", "1"}) {
        SCOPED_TRACE(std::string("stream ") + stream);
        std::vector<double> expected = packetTimes(first, stream);
        const std::vector<double> later = packetTimes(second, stream);
        ASSERT_GT(later.front(), expected.back() + 0.4) << "the second file starts after a gap";
        expected.insert(expected.end(), later.begin(), later.end());
        const std::vector<double> written = packetTimes(mkv, stream);
        ASSERT_EQ(written.size(), expected.size());
        for (std::size_t n = 0; n < expected.size(); ++n) {
            EXPECT_NEAR(written[n], expected[n] - origin, 0.001 + 1e-9) << "frame " << n;
        }
    }
}

// ffmpeg's program streams stamp only some H.264 access units; with B
// pictures the others are shown out of their decoding order. The one pass
// places them by their picture order counts: the same frames at the same
// times as mkvmerge gives the elementary stream that Demux writes.
TEST(PeerMkvH264, PicturesWithoutStampsTakeTheirPlaceByTheirOrderCounts) {
    for (const char* program : {"ffmpeg", "ffprobe", "mkvmerge"}) {
        if (!sample::haveProgram(program)) {
            GTEST_SKIP() << program << " is not installed (scripts/install-deps.sh test)";
        }
    }
    try {
        sample::requireFfmpegEncoders({"libx264"});
    } catch (const std::runtime_error& error) {
        GTEST_SKIP() << error.what();
    }
    sample::TempDir dir("tarnwick_mkv_h264");
    const std::string source = dir.file("FEATURE_1.EVO");
    const std::string out = dir.file("out");
    for (const std::string& command :
         {"ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=4 "
          "-c:v libx264 -bf 3 -g 25 -f vob " +
              shellQuote(source),
          shellQuote(TARNWICK_CLI_PROGRAM) + " mkv " + shellQuote(source) + " -o " +
              shellQuote(out + "/one.mkv"),
          shellQuote(TARNWICK_CLI_PROGRAM) + " demux " + shellQuote(source) +
              " --ext codec --mkvmerge -o " + shellQuote(out),
          "mkvmerge -q @" + shellQuote(out + "/FEATURE_1.mkvmerge.json")}) {
        const auto run = sample::runCommand(command + " 2>&1 >/dev/null");
        ASSERT_EQ(run.status, 0) << command << "\n" << run.output;
    }
    const auto unstamped = sample::runCommand(
        "ffprobe -v error -select_streams 0 -show_entries packet=pts_time -of csv=p=0 " +
        shellQuote(source) + " | grep -c N/A");
    ASSERT_GT(std::stoi(unstamped.output), 10) << "most access units carry no stamp";
    const auto frames = [](const std::string& file) {
        return sample::runCommand("ffmpeg -nostdin -v error -i " + shellQuote(file) +
                                  " -map 0:0 -c copy -f framemd5 - | grep -v '^#' | "
                                  "cut -d, -f3,6")
            .output;
    };
    const std::string ours = frames(out + "/one.mkv");
    EXPECT_EQ(std::count(ours.begin(), ours.end(), '\n'), 100);
    EXPECT_EQ(ours, frames(out + "/FEATURE_1.mkv"));
    // Shown in order, the pictures lie 40 ms apart.
    const std::vector<double> shown = [&] {
        std::vector<double> times = packetTimes(out + "/one.mkv", "0");
        std::sort(times.begin(), times.end());
        return times;
    }();
    for (std::size_t n = 1; n < shown.size(); ++n) {
        EXPECT_NEAR(shown[n] - shown[n - 1], 0.040, 0.0011) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Audio, PeerMkvSync, testing::Values("ac3", "mp2"));

}  // namespace
}  // namespace tarnwick
