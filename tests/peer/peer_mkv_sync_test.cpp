// A feature in two program streams made by ffmpeg: MPEG-2 video and audio
// (AC-3, or MPEG audio as on many DVDs) that starts 0.3 s after the first
// picture, the second file's time
// stamps going on after a gap. `tarnwick-cli mkv` puts every frame of both
// files where the source's time stamps put it, counted from the first
// picture, within 1 ms: across the audio's offset and across the gap.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sample/command.h"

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
        const double dts = std::stod(line.substr(comma + 1));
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

INSTANTIATE_TEST_SUITE_P(Audio, PeerMkvSync, testing::Values("ac3", "mp2"));

}  // namespace
}  // namespace tarnwick
