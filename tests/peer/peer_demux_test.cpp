// Demux against a peer: on program streams that ffmpeg writes, the video and
// audio files we demultiplex hold exactly the bytes of ffmpeg's own stream
// copy of the same streams.

#include <gtest/gtest.h>

#include <string>

#include "commands/demux_command.h"
#include "commands/read_evo.h"
#include "sample/command.h"
#include "sample/evo_builder.h"
#include "tests/support/disc_fixture.h"

namespace tarnwick {
namespace {

using sample::Bytes;
using sample::shellQuote;

// Fixture for comparing Demux output with ffmpeg's own stream copy; each test first builds a
// program stream with ffmpeg, then demuxes it both ways into the fixture's directory.
class PeerDemux : public testing::Test, public test::DiscFixture {
  protected:
    void SetUp() override {
        if (!sample::haveProgram("ffmpeg")) {
            GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh test installs it)";
        }
        // Demux writes into the work directory, so pointing it at the fixture's directory lets
        // output() read its files by name.
        state.options.eWorkdir = dir.path().string();
    }

    void ffmpeg(const std::string& arguments) {
        // -nostdin keeps ffmpeg off the test's input, -y lets a later call overwrite a file, and
        // stderr is merged so a failure shows ffmpeg's errors. ASSERT_EQ in a void helper only
        // returns from the helper, not from the test.
        const auto result =
            sample::runCommand("ffmpeg -nostdin -v error -y " + arguments + " 2>&1");
        ASSERT_EQ(result.status, 0) << result.output;
    }

    // A subpicture stream in a program stream of our own, for ffmpeg to copy.
    std::string subtitleSource() {
        sample::EvoMuxer muxer;
        // Four units 45000 ticks apart at 90 kHz: 90000, 135000, 180000, 225000, half a second
        // each.
        for (int n = 0; n < 4; ++n) {
            // The first two bytes give the unit's length, 0x0040, which matches the resize to 64
            // bytes below.
            Bytes unit = {0x00, 0x40, 0x00, 0x20};
            unit.resize(0x40, 0x11);
            muxer.addUnit({0xBD, 0x20, {}}, unit, 90000 + 45000 * n);
        }
        const std::string path = dir.file("subs.vob");
        sample::writeFile(path, muxer.bytes());
        return path;
    }

    void demuxWithTarnwick(const std::string& source) {
        choose(source);
        state.options.cbDetails = false;
        // Demux runs after the read, on the same state and host.
        readEvoCommand(state, host);
        demuxCommand(state, host);
    }

    Bytes output(const std::string& name) { return sample::readFile(dir.file(name)); }
};

TEST_F(PeerDemux, Mpeg2VideoAndAc3AudioMatchFfmpegStreamCopy) {
    const std::string av = dir.file("av.mpg");
    const std::string source = dir.file("MOVIE.VOB");
    ffmpeg(
        "-f lavfi -i testsrc2=size=352x288:rate=25:duration=3 "
        "-f lavfi -i sine=frequency=500:sample_rate=48000:duration=3 "
        "-c:v mpeg2video -b:v 2M -c:a ac3 -b:a 192k -f vob " +
        shellQuote(av));
    // The subpicture stream is copied in from a second input, so the VOB holds a subpicture stream
    // beside the video and audio.
    ffmpeg("-i " + shellQuote(av) + " -i " + shellQuote(subtitleSource()) +
           " -map 0:v -map 0:a -map 1:s -c copy -f vob " + shellQuote(source));
    // One ffmpeg run writes two outputs; each -map applies to the output named after it.
    ffmpeg("-i " + shellQuote(source) + " -map 0:v -c copy -f mpeg2video " +
           shellQuote(dir.file("ff.m2v")) + " -map 0:a -c copy -f ac3 " +
           shellQuote(dir.file("ff.ac3")));

    demuxWithTarnwick(source);
    EXPECT_TRUE(state.boxes.at(StreamKind::Subpicture, 0).enabled)
        << "the subtitle stream was found";
    const Bytes video = output("MOVIE.MPEG-2.stream.0.mpv");
    const Bytes audio = output("MOVIE.DD.stream.00.mpa");
    EXPECT_GT(video.size(), 10000u);
    // Comparing with == instead of EXPECT_EQ keeps a mismatch from printing whole byte vectors;
    // the message gives the two sizes.
    EXPECT_TRUE(video == output("ff.m2v")) << video.size() << " vs " << output("ff.m2v").size();
    EXPECT_TRUE(audio == output("ff.ac3")) << audio.size() << " vs " << output("ff.ac3").size();
}

TEST_F(PeerDemux, H264VideoAndAc3AudioMatchFfmpegStreamCopy) {
    const std::string source = dir.file("MOVIE.VOB");
    const auto encoders = sample::runCommand("ffmpeg -hide_banner -encoders 2>/dev/null");
    if (encoders.output.find("libx264") == std::string::npos) {
        GTEST_SKIP() << "this ffmpeg has no H.264 encoder";
    }
    ffmpeg(
        "-f lavfi -i testsrc2=size=320x240:rate=24000/1001:duration=3 "
        "-f lavfi -i sine=frequency=700:sample_rate=48000:duration=3 "
        "-c:v libx264 -preset veryfast -x264-params aud=1 -c:a ac3 -b:a 192k -f vob " +
        shellQuote(source));
    ffmpeg("-i " + shellQuote(source) + " -map 0:v -c copy -f h264 " +
           shellQuote(dir.file("ff.h264")) + " -map 0:a -c copy -f ac3 " +
           shellQuote(dir.file("ff.ac3")));

    demuxWithTarnwick(source);
    // ffmpeg carries H.264 on stream id 0xE2, as an EVO does.
    const Bytes video = output("MOVIE.H.264.stream.0.mpv");
    // 3 s × 24000/1001 ≈ 71.93, which gives 72 frames.
    EXPECT_EQ(state.streams.FrameCounts[0], 72) << "three seconds at 24000/1001";
    EXPECT_GT(video.size(), 10000u);
    EXPECT_TRUE(video == output("ff.h264")) << video.size() << " vs " << output("ff.h264").size();
    EXPECT_TRUE(output("MOVIE.DD.stream.00.mpa") == output("ff.ac3"));
}

}  // namespace
}  // namespace tarnwick
