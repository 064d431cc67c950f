// The mkvmerge job after a Demux, against the peers: on program streams that
// ffmpeg makes with a known audio offset, the MKV that the job makes starts
// the audio as far after the video as the source's own time stamps say, and
// as mkvmerge run straight on the program stream does.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>

#include "commands/demux_command.h"
#include "commands/read_evo.h"
#include "sample/command.h"
#include "tests/support/disc_fixture.h"

namespace tarnwick {
namespace {

using sample::shellQuote;

// Start time in seconds per stream type ("video", "audio") as ffprobe reads
// a file.
std::map<std::string, double> startTimes(const std::string& file) {
    // Each output line is "codec_type,start_time" for one stream, in ffprobe's stream order.
    const auto result = sample::runCommand(
        "ffprobe -v error -show_entries stream=codec_type,start_time -of csv=p=0 " +
        shellQuote(file));
    EXPECT_EQ(result.status, 0) << file;
    std::map<std::string, double> starts;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        const auto comma = line.find(',');
        // Only the first stream of each type is kept, so a file with two audio streams reports the
        // start of the earlier one.
        if (comma != std::string::npos && starts.count(line.substr(0, comma)) == 0) {
            starts[line.substr(0, comma)] = std::stod(line.substr(comma + 1));
        }
    }
    return starts;
}

// Positive when the audio starts later: a video start of 0.5 s and an audio start of 0.8 s give
// 0.3.
double audioAfterVideo(const std::string& file) {
    auto starts = startTimes(file);
    // Both keys must be present, since operator[] on a missing type would insert 0 and make the
    // difference meaningless.
    EXPECT_EQ(starts.count("video") + starts.count("audio"), 2u) << file;
    return starts["audio"] - starts["video"];
}

class PeerMkvmergeJob : public testing::Test, public test::DiscFixture {
  protected:
    void SetUp() override {
        for (const char* program : {"ffmpeg", "ffprobe", "mkvmerge"}) {
            if (!sample::haveProgram(program)) {
                GTEST_SKIP() << program << " is not installed (scripts/install-deps.sh test)";
            }
        }
    }
    // An ASSERT here returns only from this helper, so the calling test goes on after a failed
    // command; stderr is merged so the message shows ffmpeg's or mkvmerge's complaint.
    void run(const std::string& command) {
        const auto result = sample::runCommand(command + " 2>&1");
        ASSERT_EQ(result.status, 0) << command << "\n" << result.output;
    }
};

TEST_F(PeerMkvmergeJob, TheJobsMkvKeepsTheSourcesAudioOffset) {
    struct Case {
        const char* what;
        const char* video;
        const char* offset;  // of the audio, in seconds
    };
    // Offsets are passed to -itsoffset as text, and the negative one puts the audio before the
    // video.
    const Case cases[] = {
        {"MPEG-2 + AC-3, audio 0.3 s late", "-c:v mpeg2video -b:v 2M", "0.3"},
        {"MPEG-2 + AC-3, audio 0.12 s early", "-c:v mpeg2video -b:v 2M", "-0.12"},
        {"H.264 + AC-3, audio 0.2 s late", "-c:v libx264 -preset veryfast -x264-params aud=1",
         "0.2"},
    };
    const auto encoders = sample::runCommand("ffmpeg -hide_banner -encoders 2>/dev/null");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The H.264 case is skipped, not failed, when this ffmpeg lists no libx264 encoder.
        if (std::string(c.video).find("libx264") != std::string::npos &&
            encoders.output.find("libx264") == std::string::npos) {
            continue;
        }
        // Every case reuses the same source name and output folder; the folder is removed at the
        // end of the loop so the next case starts empty.
        const std::string source = dir.file("MOVIE.VOB");
        run(std::string("ffmpeg -nostdin -v error -y -f lavfi -i "
                        "testsrc2=size=320x240:rate=25:duration=3 -itsoffset ") +
            c.offset + " -f lavfi -i sine=frequency=500:sample_rate=48000:duration=3 " + c.video +
            " -c:a ac3 -b:a 192k -f vob " + shellQuote(source));
        const std::string folder = dir.file("out");
        std::filesystem::create_directories(folder);
        choose(source);
        state.options.cbDetails = true;
        state.options.eWorkdir = folder;
        state.options.cbFilesForMuxing = true;
        state.options.cbMkvmergeJob = true;
        // The read runs first and the demux then works on the same state, writing
        // MOVIE.mkvmerge.json into the folder for the next line.
        readEvoCommand(state, host);
        demuxCommand(state, host);
        run("mkvmerge -q @" + shellQuote(folder + "/MOVIE.mkvmerge.json"));
        run("mkvmerge -q -o " + shellQuote(dir.file("straight.mkv")) + " " + shellQuote(source));

        const double expected = audioAfterVideo(source);
        // The looser 50 ms bound only checks that ffmpeg honoured the offset; the two MKVs below
        // must match the source within 1 ms.
        EXPECT_NEAR(std::stod(c.offset), expected, 0.05) << "ffmpeg placed the audio as asked";
        EXPECT_NEAR(audioAfterVideo(folder + "/MOVIE.mkv"), expected, 0.001);
        EXPECT_NEAR(audioAfterVideo(dir.file("straight.mkv")), expected, 0.001);
        std::filesystem::remove_all(folder);
    }
}

}  // namespace
}  // namespace tarnwick
