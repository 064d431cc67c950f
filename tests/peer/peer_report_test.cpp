// The report's delays against a peer: on program streams that ffmpeg writes,
// each audio stream's delay_ms is what ffprobe gives as the difference of the
// streams' start times.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "commands/read_evo.h"
#include "report/json_report.h"
#include "sample/command.h"
#include "tests/support/disc_fixture.h"

namespace tarnwick {
namespace {

using sample::shellQuote;

// Each test builds a VOB with ffmpeg, reads it through the fixture's state and compares the report
// against ffprobe.
class PeerReport : public testing::Test, public test::DiscFixture {
  protected:
    void SetUp() override {
        if (!sample::haveProgram("ffmpeg") || !sample::haveProgram("ffprobe")) {
            GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh test installs it)";
        }
    }

    // -nostdin keeps ffmpeg from waiting on the terminal, -y overwrites an existing file, and
    // stderr is merged so a failure shows why.
    void ffmpeg(const std::string& arguments) {
        const auto result =
            sample::runCommand("ffmpeg -nostdin -v error -y " + arguments + " 2>&1");
        ASSERT_EQ(result.status, 0) << result.output;
    }

    // ffprobe's start time of each stream, in milliseconds, by its index.
    std::map<int, double> startTimes(const std::string& path) {
        const auto result = sample::runCommand(
            "ffprobe -v error -show_entries stream=index,start_time -of csv=p=0 " +
            shellQuote(path));
        EXPECT_EQ(result.status, 0);
        std::map<int, double> starts;
        std::istringstream lines(result.output);
        std::string line;
        while (std::getline(lines, line)) {
            const auto comma = line.find(',');
            // Lines with nothing after the comma are skipped; seconds become milliseconds, so
            // "1,0.300000" gives starts[1] = 300.
            if (comma != std::string::npos && comma + 1 < line.size()) {
                starts[std::stoi(line.substr(0, comma))] = std::stod(line.substr(comma + 1)) * 1000;
            }
        }
        return starts;
    }

    // Compares the report's audio delays with ffprobe's, audio slot n being
    // ffmpeg's stream n + 1 (the video is stream 0).
    void expectDelaysOf(const std::string& source, int audioStreams) {
        choose(source);
        state.options.cbFastCheck = false;
        readEvoCommand(state, host);
        const auto report = buildReport(state, ReportScope{"read", nullptr, false});
        const std::map<int, double> starts = startTimes(source);
        // One start per stream is required, the video plus each audio stream, so at() below finds
        // every index.
        ASSERT_EQ(starts.size(), static_cast<std::size_t>(audioStreams + 1));
        int checked = 0;
        for (const auto& stream : report["streams"]) {
            if (stream["kind"] != "audio") {
                continue;
            }
            // Slot 0 is compared with ffmpeg's stream 1, slot 1 with stream 2.
            const int slot = stream["slot"];
            SCOPED_TRACE("audio " + std::to_string(slot));
            // The delay is the audio start minus the video start: 800 ms against 500 ms gives 300.
            const double expected = starts.at(slot + 1) - starts.at(0);
            // The report holds whole milliseconds while ffprobe's difference is fractional, hence
            // the 1 ms tolerance.
            EXPECT_NEAR(stream["delay_ms"].get<double>(), expected, 1.0);
            EXPECT_TRUE(stream["delay_ms"].is_number_integer()) << "whole milliseconds";
            ++checked;
        }
        // Counting the checked entries makes a report that drops an audio stream fail.
        EXPECT_EQ(checked, audioStreams);
    }
};

// The two audio inputs get different offsets, 0.3 s and 0.75 s, so each slot is matched to its own
// stream rather than both passing on one value.
TEST_F(PeerReport, Mpeg2WithTwoAc3StreamsOffsetByItsoffset) {
    const std::string source = dir.file("OFFSET.VOB");
    ffmpeg(
        "-f lavfi -i testsrc2=size=352x288:rate=25:duration=3 "
        "-itsoffset 0.3 -f lavfi -i sine=frequency=500:sample_rate=48000:duration=3 "
        "-itsoffset 0.75 -f lavfi -i sine=frequency=700:sample_rate=48000:duration=3 "
        "-map 0 -map 1 -map 2 -c:v mpeg2video -b:v 2M -c:a ac3 -b:a 192k -f vob " +
        shellQuote(source));
    expectDelaysOf(source, 2);
}

// The 24000/1001 frame rate gives a non-integer frame duration, and the test is skipped when this
// ffmpeg has no libx264.
TEST_F(PeerReport, H264WithAc3) {
    const auto encoders = sample::runCommand("ffmpeg -hide_banner -encoders 2>/dev/null");
    if (encoders.output.find("libx264") == std::string::npos) {
        GTEST_SKIP() << "this ffmpeg has no H.264 encoder";
    }
    const std::string source = dir.file("AVC.VOB");
    ffmpeg(
        "-f lavfi -i testsrc2=size=320x240:rate=24000/1001:duration=3 "
        "-itsoffset 0.12 -f lavfi -i sine=frequency=700:sample_rate=48000:duration=3 "
        "-c:v libx264 -preset veryfast -x264-params aud=1 -c:a ac3 -b:a 192k -f vob " +
        shellQuote(source));
    expectDelaysOf(source, 1);
}

}  // namespace
}  // namespace tarnwick
