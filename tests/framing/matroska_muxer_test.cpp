/*
 * Checks how MatroskaMuxer lays the blocks of several streams onto one timeline. MuxerTest drives
 * it: open() builds the muxer over a temporary file with a framer factory, and packet() hands it
 * one PTS-stamped chunk per call. finish() must run before blocks() or view() read the file back.
 * PacketFramer turns each packet into one key frame whose first byte is the frame index, so a test
 * can tell which packet a block came from. The factory gives no framer for LPCM audio, and the
 * tests expect the muxer to report that stream in a warning.
 */
#include "framing/matroska_muxer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "framing/stream_clock.h"
#include "sample/command.h"
#include "sample/evo_builder.h"
#include "tests/matroska/matroska_view.h"

namespace tarnwick::framing {
namespace {

// Nanoseconds per millisecond, the unit that frame times and default durations use here.
constexpr std::int64_t kMs = 1'000'000;

// One frame per packet, at the packet's PTS; its first payload byte tells
// which frame it is. Video frames last 40 ms, audio frames 32 ms.
class PacketFramer : public Framer {
  public:
    PacketFramer(StreamCoding coding, FrameSink frames)
        : coding_(coding), frames_(std::move(frames)) {}

    // A new packet closes the previous one, so each packet becomes one frame stamped with the PTS
    // it arrived with.
    void startPacket(std::optional<std::uint32_t> pts, std::span<const std::uint8_t>) override {
        flush();
        pts_ = pts;
    }
    void addPayload(std::span<const std::uint8_t> bytes) override {
        payload_.insert(payload_.end(), bytes.begin(), bytes.end());
    }
    // finish must flush too, or the last packet's frame would never reach the sink.
    void finish() override { flush(); }
    // The default durations, 40 ms for video and 32 ms for audio, match the per-frame durations
    // that flush gives; subpictures get none.
    std::optional<matroska::TrackSettings> track() const override {
        matroska::TrackSettings track;
        if (coding_.kind == StreamKind::Video) {
            track.codecId = "V_MPEG2";
            track.video = matroska::VideoSettings{720, 576, {}, {}};
            track.defaultDurationNs = 40 * kMs;
        } else if (coding_.kind == StreamKind::Audio) {
            track.codecId = "A_AC3";
            track.audio = matroska::AudioSettings{};
            track.defaultDurationNs = 32 * kMs;
        } else {
            track.codecId = "S_HDMV/PGS";
        }
        return track;
    }

  private:
    void flush() {
        // A packet without PTS or payload yields no frame, and its bytes are cleared so they
        // cannot join the next packet's frame.
        if (payload_.empty() || !pts_) {
            payload_.clear();
            return;
        }
        const std::int64_t duration = coding_.kind == StreamKind::Video   ? 40 * kMs
                                      : coding_.kind == StreamKind::Audio ? 32 * kMs
                                                                          : 0;
        // Every frame is a key frame, timed by passing the PTS through the framer's own
        // StreamClock.
        frames_({payload_, clock_.timeNs(*pts_), duration, true});
        payload_.clear();
    }

    StreamCoding coding_;
    FrameSink frames_;
    StreamClock clock_;
    std::optional<std::uint32_t> pts_;
    std::vector<std::uint8_t> payload_;
};

const SourceStream kVideo{StreamKind::Video, 0xE0, {StreamKind::Video, VideoCoding::Mpeg2}};
const SourceStream kAudio{
    StreamKind::Audio, 0x80, {StreamKind::Audio, {}, AudioCoding::DolbyDigital}};
const SourceStream kSecondAudio{
    StreamKind::Audio, 0x81, {StreamKind::Audio, {}, AudioCoding::DolbyDigital}};
const SourceStream kSubpicture{StreamKind::Subpicture, 0x20, {StreamKind::Subpicture}};
const SourceStream kMpegAudioLike{
    StreamKind::Audio, 0xA8, {StreamKind::Audio, {}, AudioCoding::Lpcm}};

class MuxerTest : public testing::Test {
  protected:
    // Replaces any previous muxer. The tests expect planned tracks to be numbered from 1 in the
    // given order, with later unplanned streams after them.
    void open(std::vector<MatroskaMuxer::PlannedTrack> planned) {
        muxer = std::make_unique<MatroskaMuxer>(
            std::make_unique<OutputFile>(path), matroska::SegmentInfo{}, std::move(planned),
            [this](const std::string& text) { warnings.push_back(text); },
            [](const StreamCoding& coding, Framer::FrameSink frames,
               Framer::WarningSink) -> std::unique_ptr<Framer> {
                if (coding.kind == StreamKind::Audio && coding.audio == AudioCoding::Lpcm) {
                    return nullptr;  // as a coding that no framer takes
                }
                return std::make_unique<PacketFramer>(coding, std::move(frames));
            });
    }

    // One packet of `stream` at `ticks` (90 kHz) holding frame `index`.
    void packet(const SourceStream& stream, std::uint32_t ticks, std::uint8_t index) {
        PayloadChunk chunk;
        chunk.startsPacket = true;
        chunk.packetHasPts = true;
        chunk.packetPts = ticks;
        // The first byte is the frame index that blocks() reads back; the other bytes only keep
        // the payload non-empty, so flush emits it.
        const std::vector<std::uint8_t> data = {index, 1, 2, 3};
        muxer->addChunk(stream, chunk, data);
    }

    // Per track number, the blocks' times in ms and their first bytes.
    std::map<std::uint64_t, std::vector<std::pair<std::int64_t, int>>> blocks() const {
        // Keyed by track number, each list in file order; frame.at(0) throws on an empty block
        // instead of reading past it.
        std::map<std::uint64_t, std::vector<std::pair<std::int64_t, int>>> byTrack;
        for (const test::ViewBlock& block : view().blocks) {
            byTrack[block.track].emplace_back(block.timeMs, block.frame.at(0));
        }
        return byTrack;
    }

    test::MatroskaView view() const { return test::viewMatroska(sample::readFile(path)); }

    sample::TempDir dir{"tarnwick_muxer"};
    std::string path = dir.file("out.mkv");
    std::unique_ptr<MatroskaMuxer> muxer;
    std::vector<std::string> warnings;
};

using Times = std::vector<std::pair<std::int64_t, int>>;

TEST_F(MuxerTest, TracksKeepTheirDistancesFromTheEarliestStart) {
    // The planned order gives video track 1 and audio track 2; the subpicture, met later, becomes
    // track 3.
    open({{kVideo, {"en", "Film", true}}, {kAudio, {"de", "", true}}});
    // Audio starts 100 ms before the first picture; the subpicture 1 s after.
    for (std::uint8_t n = 0; n < 50; ++n) {
        // Audio starts at 81000 ticks (0.9 s) and steps 2880 ticks (32 ms); video starts at 90000
        // (1 s) and steps 3600 (40 ms).
        packet(kAudio, 90000 - 9000 + n * 2880u, n);
        packet(kVideo, 90000 + n * 3600u, n);
        if (n == 10) {
            packet(kSubpicture, 180000, 0);
        }
    }
    muxer->finish();
    const auto byTrack = blocks();
    ASSERT_EQ(byTrack.size(), 3u);
    // Audio's start at 0.9 s becomes 0, so video lands at 1000 − 900 = 100 ms and its last frame
    // at 100 + 49 × 40 = 2060 ms.
    EXPECT_EQ(byTrack.at(1).front(), (std::pair<std::int64_t, int>{100, 0})) << "video";
    EXPECT_EQ(byTrack.at(1).back(), (std::pair<std::int64_t, int>{100 + 49 * 40, 49}));
    EXPECT_EQ(byTrack.at(2).front(), (std::pair<std::int64_t, int>{0, 0})) << "audio";
    // Audio frame 10 sits at 81000 + 28800 = 109800 ticks, or 1220 ms, which is 320 ms after the
    // start.
    EXPECT_EQ(byTrack.at(2)[10], (std::pair<std::int64_t, int>{320, 10}));
    // The subpicture at 180000 ticks (2000 ms) lands at 2000 − 900 = 1100 ms.
    EXPECT_EQ(byTrack.at(3), (Times{{1100, 0}})) << "subpicture, a track that was not planned";
    // In the file the blocks go in order of time, whatever the packets' order.
    const auto all = view().blocks;
    for (std::size_t k = 1; k < all.size(); ++k) {
        // A block may be up to 40 ms, one video frame, earlier than the block before it, so this
        // checks near order rather than strict order.
        EXPECT_LE(all[k - 1].timeMs, all[k].timeMs + 40) << k;
    }
    // tracks() reports the written tracks with their source stream, frame count and codec ID.
    const std::vector<MuxedTrack> tracks = muxer->tracks();
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0].stream, kVideo);
    EXPECT_EQ(tracks[1].frames, 50);
    EXPECT_EQ(tracks[2].codecId, "S_HDMV/PGS");
}

TEST_F(MuxerTest, AFileWhoseStampsStartOverRunsOnAndAGapIsKept) {
    struct Case {
        const char* name;
        std::uint32_t secondStart;  // the second file's first stamp
        std::int64_t expectedMs;    // where its first picture lands
    };
    // The first file holds 60 pictures of 40 ms: 2.4 s.
    const Case cases[] = {
        {"starting over", 90000, 60 * 40},
        {"going on", 90000 + 60 * 3600, 60 * 40},
        {"going on after a 5 s gap", 90000 + 60 * 3600 + 450000, 60 * 40 + 5000},
    };
    // The first file ends at 59 × 40 + 40 = 2400 ms. Whether the second file's stamps restart at 1
    // s or continue, its first picture lands there; a further 450000 ticks (5 s) is kept as a gap,
    // giving 7400 ms.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Audio here steps 3600 ticks like the video, so frame n of both tracks shares the time n
        // × 40 ms.
        open({{kVideo, {}}, {kAudio, {}}});
        for (std::uint8_t n = 0; n < 60; ++n) {
            packet(kVideo, 90000 + n * 3600u, n);
            packet(kAudio, 90000 + n * 3600u, n);
        }
        // Marks the boundary between the two source files before the second file's stamps arrive.
        muxer->startSource();
        // The audio of the second file comes first: it waits for the picture.
        for (std::uint8_t n = 0; n < 20; ++n) {
            // Indexes from 100 tell the second file's frames from the first's in the checks below.
            packet(kAudio, c.secondStart + n * 3600u, static_cast<std::uint8_t>(100 + n));
            packet(kVideo, c.secondStart + n * 3600u, static_cast<std::uint8_t>(100 + n));
        }
        muxer->finish();
        const auto byTrack = blocks();
        ASSERT_EQ(byTrack.at(1).size(), 80u);
        EXPECT_EQ(byTrack.at(1)[59], (std::pair<std::int64_t, int>{59 * 40, 59}));
        EXPECT_EQ(byTrack.at(1)[60], (std::pair<std::int64_t, int>{c.expectedMs, 100}));
        EXPECT_EQ(byTrack.at(2)[59], (std::pair<std::int64_t, int>{59 * 40, 59}));
        EXPECT_EQ(byTrack.at(2)[60], (std::pair<std::int64_t, int>{c.expectedMs, 100}))
            << "the audio keeps in sync";
        // Destroys this case's muxer before the next open creates another OutputFile on the same
        // path.
        muxer.reset();
    }
}

TEST_F(MuxerTest, LateStreamsBeforeTheStartAndStreamsWithoutFramer) {
    // Video and audio both start at 1 s, which becomes the file's start.
    open({{kVideo, {}}, {kAudio, {}}});
    for (std::uint8_t n = 0; n < 200; ++n) {
        packet(kVideo, 90000 + n * 3600u, n);
        packet(kAudio, 90000 + n * 2880u, n);
    }
    // A stream met after the start was set, whose stamps lie before it.
    for (std::uint8_t n = 0; n < 10; ++n) {
        // Stream 0x81 is first met after the start is set, and all ten of its stamps (0 to 25920
        // ticks) lie before 1 s. Each of its frames is dropped, and one warning gives the count.
        packet(kSecondAudio, n * 2880u, n);
    }
    // 0xA8 is audio coded as LPCM, for which the factory in open returns no framer.
    packet(kMpegAudioLike, 90000, 0);
    muxer->finish();
    const auto byTrack = blocks();
    // 0x81 would have been track 3, so no block may carry that number.
    EXPECT_EQ(byTrack.count(3), 0u) << "every frame of it lies before the start";
    // Matches by substring, so a warning may carry more text around the expected phrase.
    const auto said = [&](const std::string& text) {
        return std::any_of(warnings.begin(), warnings.end(), [&](const std::string& warning) {
            return warning.find(text) != std::string::npos;
        });
    };
    EXPECT_TRUE(said("Audio stream 0x81: 10 frames before the file's start are left out."));
    EXPECT_TRUE(said("Audio stream 0xA8 is not written"));
}

}  // namespace
}  // namespace tarnwick::framing
