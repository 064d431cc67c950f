// The writer's files read back with a reader of the tests' own: frames,
// times, clusters, the seek index, the head, and what becomes of a file
// whose writing failed or was never finished.

#include "matroska/matroska_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/file_io.h"
#include "sample/command.h"
#include "sample/evo_builder.h"
#include "tests/matroska/matroska_view.h"
#ifndef _WIN32
#include "tests/support/file_size_limit.h"
#endif

namespace tarnwick::matroska {
namespace {

using sample::Bytes;

// Nanoseconds per millisecond; frame times and durations are passed to the writer in ns.
constexpr std::int64_t kMs = 1'000'000;

// 40 ms default duration: a block whose own duration equals it is expected as a SimpleBlock.
TrackSettings videoTrack(std::uint64_t number = 1) {
    TrackSettings track;
    track.number = number;
    track.codecId = "V_MS/VFW/FOURCC";
    track.codecPrivate = Bytes(40, 0x11);
    track.defaultDurationNs = 40 * kMs;
    track.video = VideoSettings{1920, 1080, {}, {}};
    return track;
}

// 32 ms default duration, 48 kHz, 6 channels.
TrackSettings audioTrack(std::uint64_t number = 2) {
    TrackSettings track;
    track.number = number;
    track.codecId = "A_AC3";
    track.defaultDurationNs = 32 * kMs;
    track.audio = AudioSettings{48000, 6, 0};
    return track;
}

// No default duration and no video or audio settings, so a subtitle needs a duration of its own to
// be a block with one.
TrackSettings subtitleTrack(std::uint64_t number = 3) {
    TrackSettings track;
    track.number = number;
    track.codecId = "S_HDMV/PGS";
    return track;
}

struct Frame {
    std::uint64_t track = 1;
    std::int64_t timeNs = 0;
    bool key = true;
    std::optional<std::int64_t> durationNs;
};

// A frame's bytes tell its place: no two frames of a test are alike.
Bytes frameBytes(std::size_t index, std::size_t size = 24) {
    // The index goes in the first two bytes, little-endian, so frames up to index 65535 differ
    // there.
    Bytes bytes = sample::counting(size, static_cast<std::uint8_t>(index * 7));
    bytes[0] = static_cast<std::uint8_t>(index);
    bytes[1] = static_cast<std::uint8_t>(index >> 8);
    return bytes;
}

class MatroskaWriterTest : public testing::Test {
  protected:
    // Tracks are added before any frame; a test that adds one later calls addTrack itself.
    std::unique_ptr<MatroskaWriter> open(const std::vector<TrackSettings>& tracks,
                                         SegmentInfo info = {}) {
        auto writer =
            std::make_unique<MatroskaWriter>(std::make_unique<OutputFile>(path), std::move(info));
        for (const TrackSettings& track : tracks) {
            writer->addTrack(track);
        }
        return writer;
    }

    test::MatroskaView write(const std::vector<TrackSettings>& tracks,
                             const std::vector<Frame>& frames) {
        auto writer = open(tracks);
        // Frame n gets frameBytes(n), which lets tests match block n to call n when blocks come
        // back in call order.
        for (std::size_t n = 0; n < frames.size(); ++n) {
            const Frame& f = frames[n];
            writer->addFrame(f.track, f.timeNs, frameBytes(n), f.key, f.durationNs);
        }
        writer->finish();
        return view();
    }

    // Reads back whatever is on disk at the moment of the call, finished or not.
    test::MatroskaView view() const { return test::viewMatroska(sample::readFile(path)); }

    sample::TempDir dir{"tarnwick_matroska"};
    // One file per test, in that test's own temporary directory.
    std::string path = dir.file("out.mkv");
};

// The odd times test rounding to ms: 32 ms + 499,999 ns gives 32, and 64 ms + 500,000 ns gives 65,
// so half a millisecond rounds up.
TEST_F(MatroskaWriterTest, FramesComeBackInOrderWithTimesFlagsAndDurations) {
    const std::vector<Frame> frames = {
        {1, 0, true, {}},                   // I
        {2, 0, true, {}},                   // audio
        {1, 120 * kMs, false, {}},          // P, stored ahead of the two B pictures
        {1, 40 * kMs, false, {}},           // B: back by 80 ms within the cluster
        {1, 80 * kMs, false, 40 * kMs},     // B, duration as the default: still a SimpleBlock
        {2, 32 * kMs + 499'999, true, {}},  // rounds down to 32 ms
        {2, 64 * kMs + 500'000, true, {}},  // rounds up to 65 ms
        {3, 100 * kMs, true, 2000 * kMs},   // a subtitle with its own duration
        {1, 160 * kMs, false, 80 * kMs},    // a P picture that lasts two frames
    };
    const auto file = write({videoTrack(), audioTrack(), subtitleTrack()}, frames);
    // One block per frame, in the order added, even where times go backwards.
    ASSERT_EQ(file.blocks.size(), frames.size());
    const std::int64_t expectedMs[] = {0, 0, 120, 40, 80, 32, 65, 100, 160};
    for (std::size_t n = 0; n < frames.size(); ++n) {
        SCOPED_TRACE(n);
        const test::ViewBlock& block = file.blocks[n];
        EXPECT_EQ(block.track, frames[n].track);
        EXPECT_EQ(block.timeMs, expectedMs[n]);
        EXPECT_EQ(block.keyFrame, frames[n].key);
        EXPECT_EQ(block.frame, frameBytes(n));
    }
    // Block 4's 40 ms equals the track's default, so no BlockGroup is needed.
    EXPECT_FALSE(file.blocks[4].inGroup) << "a duration the track's default says is not written";
    EXPECT_TRUE(file.blocks[7].inGroup);
    EXPECT_EQ(file.blocks[7].durationMs, 2000u);
    EXPECT_TRUE(file.blocks[8].inGroup);
    EXPECT_EQ(file.blocks[8].durationMs, 80u);
    // The previous video frame is at 80 ms, block 8 is at 160, so the reference is -80.
    EXPECT_EQ(file.blocks[8].referenceMs, 80 - 160) << "references the track's frame before it";
    // Only frame 0 is a video key frame and all times are under 5 s; the key audio frames open no
    // cluster.
    EXPECT_EQ(file.clusters.size(), 1u);
    EXPECT_EQ(file.timestampScale, 1'000'000u);
    // The subtitle ends last: at 100 ms + 2 s.
    EXPECT_DOUBLE_EQ(file.durationMs.value_or(0), 2100.0);
}

TEST_F(MatroskaWriterTest, ClustersStartAtVideoKeyFramesAndAfterFiveSeconds) {
    std::vector<Frame> frames;
    // Video: key frames at 0, 2000 and 2500 ms, non-key ones at 500, 1000 and 1500; audio every
    // 100 ms up to 11900.
    for (std::int64_t ms = 0; ms < 12000; ms += 100) {
        for (const std::int64_t key : {0, 2000, 2500}) {
            if (ms == key) {
                frames.push_back({1, ms * kMs, true, {}});
            }
        }
        if (ms < 3000 && ms % 500 == 0 && ms != 2000 && ms != 2500 && ms != 0) {
            frames.push_back({1, ms * kMs, false, {}});
        }
        frames.push_back({2, ms * kMs, true, {}});
    }
    const auto file = write({videoTrack(), audioTrack()}, frames);
    std::vector<std::uint64_t> clusterTimes;
    for (const auto& cluster : file.clusters) {
        clusterTimes.push_back(cluster.timeMs);
    }
    // Key frames at 0, 2 and 2.5 s; then audio alone, cut 5 s after the last.
    EXPECT_EQ(clusterTimes, (std::vector<std::uint64_t>{0, 2000, 2500, 7500}));
    for (const auto& cluster : file.clusters) {
        const test::ViewBlock& first = file.blocks[cluster.firstBlock];
        EXPECT_EQ(first.timeMs, static_cast<std::int64_t>(cluster.timeMs));
        // Only the clusters opened by a key frame start with video.
        if (cluster.timeMs <= 2500) {
            EXPECT_EQ(first.track, 1u);
            EXPECT_TRUE(first.keyFrame);
        }
    }
    EXPECT_EQ(file.blocks.size(), frames.size());
}

TEST_F(MatroskaWriterTest, AClusterNeverGoesBackAndBlocksReachBackUpTo32768Ms) {
    auto writer = open({videoTrack(), audioTrack()});
    writer->addFrame(1, 40'000 * kMs, frameBytes(0), true);
    // 40000 - 32768 = 7232 is the most negative 16-bit relative time from a cluster at 40000.
    writer->addFrame(2, (40'000 - 32'768) * kMs, frameBytes(1), true);  // as far back as it goes
    EXPECT_THROW(writer->addFrame(2, (40'000 - 32'769) * kMs, frameBytes(2), true),
                 std::invalid_argument);
    // A key frame before the cluster's time opens a cluster at that time still.
    writer->addFrame(1, 39'000 * kMs, frameBytes(3), true);
    writer->finish();
    const auto file = view();
    // The refused frame at 7231 ms is absent.
    ASSERT_EQ(file.blocks.size(), 3u) << "the frame refused was not written";
    EXPECT_EQ(file.blocks[1].timeMs, 40'000 - 32'768);
    ASSERT_EQ(file.clusters.size(), 2u);
    EXPECT_EQ(file.clusters[1].timeMs, 40'000u);
    EXPECT_EQ(file.blocks[2].timeMs, 39'000);
}

TEST_F(MatroskaWriterTest, CuesPointAtVideoKeyFramesAndSubtitlesThroughTheirClusters) {
    std::vector<Frame> frames;
    for (std::int64_t ms = 0; ms < 3000; ms += 40) {
        // Video key frames at 0, 1000 and 2000 ms give 3 cues. Subtitles at 280, 880, 1480, 2080
        // and 2680 ms give 5 more.
        const bool key = ms % 1000 == 0;
        frames.push_back({1, ms * kMs, key, {}});
        frames.push_back({2, ms * kMs, true, {}});
        if (ms % 600 == 280) {
            frames.push_back({3, ms * kMs, true, 300 * kMs});
        }
    }
    const auto file = write({videoTrack(), audioTrack(), subtitleTrack()}, frames);
    std::vector<std::pair<std::uint64_t, std::int64_t>> expected;  // track, time of each cue
    for (const auto& block : file.blocks) {
        if ((block.track == 1 && block.keyFrame) || block.track == 3) {
            expected.emplace_back(block.track, block.timeMs);
        }
    }
    ASSERT_EQ(expected.size(), 3u + 5u);
    // Cues are expected in time order; the eight times are all different, so the sort order is
    // fixed.
    std::sort(expected.begin(), expected.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    ASSERT_EQ(file.cues.size(), expected.size());
    // Cue cluster positions count from the Segment's data start, not the file start.
    const std::uint64_t segmentData = file.segment.data;
    for (std::size_t n = 0; n < file.cues.size(); ++n) {
        SCOPED_TRACE(n);
        const test::ViewCue& cue = file.cues[n];
        EXPECT_EQ(cue.track, expected[n].first);
        EXPECT_EQ(static_cast<std::int64_t>(cue.timeMs), expected[n].second);
        const auto cluster = std::find_if(
            file.clusters.begin(), file.clusters.end(),
            [&](const auto& c) { return c.position == segmentData + cue.clusterPosition; });
        ASSERT_NE(cluster, file.clusters.end()) << "the cue points at a cluster";
        const auto block = std::find_if(file.blocks.begin(), file.blocks.end(), [&](const auto& b) {
            // The relative position counts from the cluster's data start to the SimpleBlock or
            // BlockGroup.
            return b.position == cluster->data + cue.relativePosition;
        });
        ASSERT_NE(block, file.blocks.end()) << "the relative position points at a block";
        EXPECT_EQ(block->track, cue.track);
        EXPECT_EQ(block->timeMs, static_cast<std::int64_t>(cue.timeMs));
        if (cue.track == 1) {
            // Each video key frame opened its cluster, so a video cue must land on that cluster's
            // first block.
            EXPECT_EQ(&*block, &file.blocks[cluster->firstBlock]) << "the key frame opens it";
        }
    }
}

TEST_F(MatroskaWriterTest, TheHeadNamesTheFileAndTheSeekHeadFindsItsParts) {
    SegmentInfo info;
    // "\x01" is the control character; the space after it stays, giving "Feature One".
    info.title = "Feature\x01 One";  // a control character is left out
    auto writer = open({videoTrack(), subtitleTrack()}, info);
    writer->setChapters({{0, "Start", "en"}, {500 * kMs, "Later", "de"}});
    writer->addFrame(1, 0, frameBytes(0), true);
    writer->addFrame(3, 100 * kMs, frameBytes(1), true, 1000 * kMs);
    writer->finish();
    const auto file = view();
    EXPECT_EQ(file.docType, "matroska");
    // Each entry of the SeekHead leads to an element of its ID.
    const std::uint32_t infoId = 0x1549A966, tracks = 0x1654AE6B, cues = 0x1C53BB6B,
                        chapters = 0x1043A770;
    for (const std::uint32_t id : {infoId, tracks, cues, chapters}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(file.seekHead.contains(id));
        const auto element = file.topLevelElement(id);
        ASSERT_TRUE(element);
        // The SeekHead's positions are relative to the Segment's data, like cue positions.
        EXPECT_EQ(element->start, file.segment.data + file.seekHead.at(id));
    }
    EXPECT_EQ(file.topLevel.front().id, 0x114D9B74u) << "the SeekHead comes first";
    const auto infoElement = *file.topLevelElement(infoId);
    // Info's Title, MuxingApp and WritingApp, by their Matroska IDs.
    EXPECT_EQ(test::ebmlString(file.file, *test::ebmlChild(file.file, infoElement, 0x7BA9)),
              "Feature One");
    EXPECT_EQ(test::ebmlString(file.file, *test::ebmlChild(file.file, infoElement, 0x4D80)),
              "Tarnwick");
    EXPECT_EQ(test::ebmlString(file.file, *test::ebmlChild(file.file, infoElement, 0x5741)),
              "Tarnwick");
    // The subtitle ends last: 100 ms + 1000 ms = 1100 ms.
    EXPECT_DOUBLE_EQ(file.durationMs.value_or(0), 1100.0);
}

TEST_F(MatroskaWriterTest, ChaptersAreSortedAndThoseAtOrPastTheEndLeftOut) {
    auto writer = open({videoTrack()});
    writer->setChapters({{900 * kMs, "Third", "fr"},
                         {0, "First", "eng"},
                         {1000 * kMs, "At the end", "en"},
                         {400 * kMs, "Second", ""},
                         {5000 * kMs, "Past the end", "en"}});
    for (int n = 0; n < 25; ++n) {
        writer->addFrame(1, n * 40 * kMs, frameBytes(static_cast<std::size_t>(n)), n == 0);
    }
    // 25 frames at 0 to 960 ms plus the 40 ms default duration give an end of 1000 ms, so the
    // chapters at 1000 and 5000 are dropped.
    writer->finish();  // the frames end at 1000 ms
    const auto file = view();
    const auto chapters = file.topLevelElement(0x1043A770);
    ASSERT_TRUE(chapters);
    // EditionEntry, then ChapterAtom (0xB6), ChapterDisplay (0x80), ChapterTimeStart (0x91),
    // ChapString (0x85), ChapLanguage (0x437C) and ChapLanguageIETF (0x437D).
    const auto edition = test::ebmlChild(file.file, *chapters, 0x45B9);
    ASSERT_TRUE(edition);
    struct Read {
        std::uint64_t startNs;
        std::string name, language, ietf;
        bool operator==(const Read&) const = default;
    };
    std::vector<Read> read;
    for (const auto& atom : test::ebmlChildrenWithId(file.file, *edition, 0xB6)) {
        const auto display = *test::ebmlChild(file.file, atom, 0x80);
        read.push_back({test::ebmlUnsigned(file.file, *test::ebmlChild(file.file, atom, 0x91)),
                        test::ebmlString(file.file, *test::ebmlChild(file.file, display, 0x85)),
                        test::ebmlString(file.file, *test::ebmlChild(file.file, display, 0x437C)),
                        test::ebmlString(file.file, *test::ebmlChild(file.file, display, 0x437D))});
    }
    // Start times are in ns. The language given becomes both a 3-letter code and an IETF tag: "fr"
    // gives "fre" and "fr", and "" gives "und" twice.
    EXPECT_EQ(read, (std::vector<Read>{{0, "First", "eng", "en"},
                                       {400'000'000, "Second", "und", "und"},
                                       {900'000'000, "Third", "fre", "fr"}}));
}

TEST_F(MatroskaWriterTest, AFileWithoutFramesStillListsItsTracks) {
    auto writer = open({audioTrack()});
    // With no frames the end is 0, so even a chapter at 0 is at the end and is dropped.
    writer->setChapters({{0, "Start", "en"}});
    writer->finish();
    writer->finish();  // a second finish does nothing
    const auto file = view();
    EXPECT_TRUE(file.topLevelElement(0x1654AE6B));
    EXPECT_TRUE(file.clusters.empty());
    EXPECT_FALSE(file.topLevelElement(0x1C53BB6B)) << "no cues";
    EXPECT_FALSE(file.topLevelElement(0x1043A770)) << "no chapter is reached";
    EXPECT_FALSE(file.durationMs) << "a Duration must be above 0";
}

// A stream may show what its track needs after others have begun: its
// track is added then, and listed at the head all the same; tracks too many
// for the room there go to the end, where the SeekHead points.
TEST_F(MatroskaWriterTest, TracksAddedAfterTheFirstFramesAreListed) {
    // A 10-byte name fits at the head. A name of kTracksRoom bytes, by the test's expectation,
    // does not, so Tracks is written at the end.
    for (const std::size_t nameBytes : {std::size_t{10}, MatroskaWriter::kTracksRoom}) {
        SCOPED_TRACE(nameBytes);
        auto writer = open({videoTrack()});
        writer->addFrame(1, 0, frameBytes(0), true);
        TrackSettings late = subtitleTrack();
        late.name = std::string(nameBytes, 'n');
        writer->addTrack(late);
        writer->addFrame(3, 40 * kMs, frameBytes(1), true);
        writer->finish();
        const auto file = view();
        const auto tracks = file.topLevelElement(0x1654AE6B);
        ASSERT_TRUE(tracks);
        const std::string tracksData(
            file.file.begin() + static_cast<std::ptrdiff_t>(tracks->data),
            file.file.begin() + static_cast<std::ptrdiff_t>(tracks->end()));
        EXPECT_NE(tracksData.find("S_HDMV/PGS"), std::string::npos);
        EXPECT_NE(tracksData.find("V_MS/VFW/FOURCC"), std::string::npos);
        // Wherever Tracks went, its SeekHead entry is expected to point at it.
        EXPECT_EQ(file.seekHead.at(0x1654AE6B), tracks->start - file.segment.data);
        const bool atTheHead = tracks->start < file.clusters.front().position;
        EXPECT_EQ(atTheHead, nameBytes < MatroskaWriter::kTracksRoom);
        EXPECT_EQ(file.blocks.size(), 2u);
    }
}

TEST_F(MatroskaWriterTest, RefusedFramesAndTracksLeaveTheWriterGoingOn) {
    auto writer = open({videoTrack(), audioTrack()});
    // Track number 1 is already taken by the first videoTrack().
    EXPECT_THROW(writer->addTrack(videoTrack(1)), std::invalid_argument) << "a number twice";
    writer->addFrame(1, 0, frameBytes(0), true);
    const struct {
        const char* what;
        std::function<void()> call;
    } refused[] = {
        {"unknown track", [&] { writer->addFrame(9, 0, frameBytes(1), true); }},
        {"empty frame", [&] { writer->addFrame(2, 0, {}, true); }},
        {"before 0", [&] { writer->addFrame(2, -1, frameBytes(1), true); }},
        {"past 10^18 ns",
         [&] { writer->addFrame(2, 1'000'000'000'000'000'001, frameBytes(1), true); }},
        {"negative duration", [&] { writer->addFrame(2, 0, frameBytes(1), true, -1); }},
        {"chapter before 0",
         [&] {
             writer->setChapters({{-1, "x", "en"}});
         }},
    };
    for (const auto& r : refused) {
        EXPECT_THROW(r.call(), std::invalid_argument) << r.what;
    }
    // The same frame refused above as empty is accepted once whole, so the refusals left no
    // damage.
    writer->addFrame(2, 0, frameBytes(1), true);
    writer->finish();
    // After finish, calls are a logic_error, not an invalid_argument.
    EXPECT_THROW(writer->addFrame(2, 32 * kMs, frameBytes(2), true), std::logic_error);
    EXPECT_THROW(writer->addTrack(subtitleTrack()), std::logic_error) << "after finish()";
    // Only frame 0 and the audio frame accepted after the refusals are in the file.
    EXPECT_EQ(view().blocks.size(), 2u);
}

TEST_F(MatroskaWriterTest, TrackDescriptionsThatMakeNoTrackAreRefused) {
    const struct {
        const char* what;
        std::function<void(TrackSettings&)> spoil;
        TrackSettings (*make)(std::uint64_t);
    } cases[] = {
        {"number 0", [](TrackSettings& t) { t.number = 0; }, videoTrack},
        {"no kind", [](TrackSettings& t) { t.codecId = "X_SOMETHING"; }, videoTrack},
        {"blank in codec ID", [](TrackSettings& t) { t.codecId = "A_AC 3"; }, audioTrack},
        {"video without size", [](TrackSettings& t) { t.video.reset(); }, videoTrack},
        {"video of width 0", [](TrackSettings& t) { t.video->pixelWidth = 0; }, videoTrack},
        {"display height 0", [](TrackSettings& t) { t.video->displayHeight = 0; }, videoTrack},
        {"audio without settings", [](TrackSettings& t) { t.audio.reset(); }, audioTrack},
        {"audio at 0 Hz", [](TrackSettings& t) { t.audio->samplingFrequency = 0; }, audioTrack},
        {"audio of no channel", [](TrackSettings& t) { t.audio->channels = 0; }, audioTrack},
        {"subtitles with audio settings", [](TrackSettings& t) { t.audio = AudioSettings{}; },
         subtitleTrack},
        {"negative default duration", [](TrackSettings& t) { t.defaultDurationNs = -1; },
         audioTrack},
    };
    for (const auto& c : cases) {
        // Every factory track passes first, so each spoiled field alone is what makes checkTrack
        // throw.
        TrackSettings track = c.make(1);
        EXPECT_NO_THROW(checkTrack(track)) << c.what;
        c.spoil(track);
        EXPECT_THROW(checkTrack(track), std::invalid_argument) << c.what;
    }
}

TEST_F(MatroskaWriterTest, AWriterGoneWithoutFinishLeavesNoMatroskaFile) {
    {
        // The writer is destroyed at the end of this scope without finish().
        auto writer = open({videoTrack()});
        for (int n = 0; n < 10; ++n) {
            writer->addFrame(1, n * 40 * kMs, frameBytes(static_cast<std::size_t>(n), 5000),
                             n == 0);
        }
    }
    const Bytes file = sample::readFile(path);
    // 10 frames of 5000 bytes make 50,000 bytes before any headers.
    ASSERT_GT(file.size(), 50'000u) << "what was written is there";
    EXPECT_EQ(file[0], 0xEC) << "a Void holds the EBML header's place";
    // With a Void where the header goes, the reader finds no EBML header and refuses the file.
    EXPECT_THROW(test::viewMatroska(file), std::runtime_error);
}

#ifndef _WIN32  // a file size limit is POSIX's
TEST_F(MatroskaWriterTest, AFailedWriteIsAStreamWriteErrorAndLeavesNoMatroskaFile) {
    const struct {
        const char* when;
        // 200,000-byte frames pass 1 MiB after about 6 frames, so the write fails inside addFrame.
        // 60 frames of 2,000 bytes (120,000) stay buffered until finish.
        std::size_t frameBytes;  // the file's buffer holds 1 MiB
    } cases[] = {
        {"while frames are written", 200'000},
        {"at finish", 2'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        std::optional<std::string> error;
        {
            auto writer = open({videoTrack()});
            // 64 << 10 = 65,536 bytes: any write past that size fails while the limit lasts.
            const test::FileSizeLimit limit(64 << 10);
            try {
                for (int n = 0; n < 60; ++n) {
                    // One cluster: its size is written only when it ends.
                    writer->addFrame(1, n * 40 * kMs,
                                     frameBytes(static_cast<std::size_t>(n), c.frameBytes), n == 0);
                }
                writer->finish();
            } catch (const CommandError& e) {
                error = e.what();
            }
            // Both cases must have hit the limit somewhere and reported it as a CommandError with
            // this message.
            ASSERT_EQ(error, "Stream write error");
            // The writer is broken from then on: no call writes any more.
            for (const auto& call :
                 {std::function<void()>([&] { writer->finish(); }), std::function<void()>([&] {
                      writer->addFrame(1, 9000 * kMs, frameBytes(0), true);
                  })}) {
                try {
                    call();
                    ADD_FAILURE() << "a broken writer went on";
                } catch (const CommandError& e) {
                    EXPECT_STREQ(e.what(), "Stream write error");
                }
            }
        }
        // Read after the writer is destroyed: bytes were written, but the header's place still
        // holds a Void.
        const Bytes file = sample::readFile(path);
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(file[0], 0xEC) << "no EBML header";
        EXPECT_THROW(test::viewMatroska(file), std::runtime_error);
    }
}
#endif

}  // namespace
}  // namespace tarnwick::matroska
