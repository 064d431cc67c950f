/*
 * Exercises the demux pass at two levels. The pure helpers are remainingTime and progressText,
 * countPictures, which counts the picture start codes of each video coding, and StartCodeCarry,
 * which corrects counts across chunk cuts. Whole passes run through the PassTest fixture, which
 * writes bytes to source.evo and hands them to demux with one ProgramState and one RecordingHost.
 * That host records log lines, warnings, status texts and progress steps. State and host outlive
 * each runPass call within a test, so tests clear or preset fields between passes. Check mode logs
 * found streams and first PTS values and counts frames, while Demux mode writes the ticked slots
 * that have a file.
 */
#include "commands/demux_pass.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "commands/frame_count_report.h"
#include "commands/program_state.h"
#include "ps/frame_counter.h"
#include "ps/output_files.h"
#include "sample/command.h"
#include "sample/evo_builder.h"
#include "tests/support/recording_host.h"

namespace tarnwick {
namespace {

using sample::Bytes;
using sample::operator+;
using sample::operator+=;
using test::RecordingHost;
using Lines = std::vector<std::string>;

// Days counts whole days, so one second is 1/86400 of a day; Days(10 * kSecond) stands for ten
// seconds.
constexpr double kSecond = 1.0 / 86400;

TEST(PassProgress, RemainingTimeEstimate) {
    // 10 seconds in, at 8 MiB of 1024 MiB: 10 x 128 - 10 + 1 = 1271 seconds.
    const Days remaining = remainingTime(Days(10 * kSecond), 8 << 20, 1024ll << 20);
    // Dividing by kSecond turns the estimate back into seconds.
    EXPECT_NEAR(remaining.count() / kSecond, 1271, 1e-6);
    // 1271 seconds is 21 minutes and 11 seconds (1260 + 11), hence 0:21:11.
    EXPECT_EQ(progressText({8 << 20, 1024ll << 20, Progress::Unit::Mebibytes, remaining, ""}),
              "8/1024 Mbytes, Remaining time: 0:21:11");
}

// The codings' picture bytes are 00 for MPEG-2, 09 for H.264 and 0D for VC-1, each after 00 00 01.
TEST(CountPictures, StartCodesOfEachCoding) {
    struct Case {
        const char* what;
        Bytes bytes;
        VideoCoding coding;
        int count;
    };
    const Bytes mpeg2Picture = {0x00, 0x00, 0x01, 0x00};
    // The window-at-zero cases show that bytes before the range count as 00. So a range starting
    // 01 00 already completes 00 00 01 00.
    const Case cases[] = {
        {"MPEG-2 pictures", Bytes{9, 9} + mpeg2Picture + Bytes{5} + mpeg2Picture,
         VideoCoding::Mpeg2, 2},
        {"MPEG-2 ignores other start codes",
         {0, 0, 1, 0xB3, 0, 0, 1, 0xB5, 0, 0, 1, 9},
         VideoCoding::Mpeg2,
         0},
        {"H.264 counts access unit delimiters",
         {0, 0, 1, 9, 0xF0, 0, 0, 1, 0x67, 0, 0, 1, 9},
         VideoCoding::H264,
         2},
        {"VC-1 counts frame start codes",
         {0, 0, 1, 0x0F, 0, 0, 1, 0x0D, 0, 0, 0, 1, 0x0D},
         VideoCoding::Vc1,
         2},
        {"the window starts at zero: 01 00 at the start is a picture",
         {1, 0, 7, 7},
         VideoCoding::Mpeg2,
         1},
        {"... and so is 00 01 00", {0, 1, 0}, VideoCoding::Mpeg2, 1},
        {"a start code cut by the end of the range is missed", {7, 0, 0, 1}, VideoCoding::Mpeg2, 0},
        {"00 01 0D in the middle is no start code", {7, 0, 1, 0x0D}, VideoCoding::Vc1, 0},
    };
    // SCOPED_TRACE names the failing case in gtest output.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Inside a larger buffer whose surrounding bytes would complete other
        // start codes if they were read.
        Bytes buffer = Bytes{0, 0, 1, 0, 0, 0} + c.bytes + Bytes{0x00, 0x01, 0x0D, 0x09};
        // Offset 6 is the length of the prefix, so only c.bytes is counted.
        EXPECT_EQ(countPictures(buffer, 6, static_cast<std::int32_t>(c.bytes.size()), c.coding),
                  c.count);
    }
}

// The count of a four-byte window that starts at zero, shifted byte by byte:
// the rule itself, against which the quick search is checked.
std::int32_t windowCount(const Bytes& bytes, std::size_t begin, std::size_t end,
                         std::uint8_t code) {
    // Starting at zero treats the bytes before begin as 00, the same rule countPictures keeps.
    std::uint32_t window = 0;
    std::int32_t count = 0;
    for (std::size_t i = begin; i < end; ++i) {
        // Each shift drops the oldest byte, so the 32-bit window always holds the last four bytes.
        window = (window << 8) | bytes[i];
        // The comparison yields a bool, adding 1 for each match.
        count += window == (0x00000100u | code);
    }
    return count;
}

TEST(CountPictures, AgreesWithTheByteWindowAtAnyDensityOfStartCodes) {
    // A fixed seed keeps every round reproducible.
    std::mt19937 random(99);
    const std::pair<VideoCoding, std::uint8_t> codings[] = {
        {VideoCoding::Mpeg2, 0x00}, {VideoCoding::H264, 0x09}, {VideoCoding::Vc1, 0x0D}};
    for (int round = 0; round < 400; ++round) {
        // From payloads with hardly a 01 to ones made mostly of 00 and 01.
        const unsigned density = 1 + round % 8;
        // Buffers run from 40 to 3039 bytes.
        Bytes bytes(40 + random() % 3000);
        for (auto& b : bytes) {
            const unsigned r = random() % 16;
            // With r in 0..15, a byte is 00 with chance density/16, 01 with the next density/16,
            // and random otherwise. At density 8 every byte is 00 or 01.
            b = r < density ? 0x00 : r < 2 * density ? 0x01 : static_cast<std::uint8_t>(random());
        }
        for (const auto& [coding, code] : codings) {
            // The coding's code byte is planted every 7 to 46 bytes so matches occur. Plants of
            // earlier codings stay in the buffer for later ones.
            for (std::size_t k = 0; k < bytes.size(); k += 7 + random() % 40) {
                bytes[k] = code;
            }
            // begin is below 20, and the buffer has at least 40 bytes, so begin is always inside
            // it.
            const std::size_t begin = random() % 20;
            // end ranges from begin to size - 1, so empty ranges are tested too.
            const std::size_t end = begin + random() % (bytes.size() - begin);
            ASSERT_EQ(countPictures(bytes, static_cast<std::int32_t>(begin),
                                    static_cast<std::int32_t>(end - begin), coding),
                      windowCount(bytes, begin, end, code))
                << "round " << round;
        }
    }
}

// A stream cut into chunks of any size, down to single bytes: the counts of
// the chunks with their corrections add up to the start codes of the whole
// stream, each wholly made of its own bytes (none assumed before its start).
TEST(StartCodeCarry, ChunksAddUpToTheWholeStreamWhereverTheCutsFall) {
    // Fixed seed, reproducible rounds.
    std::mt19937 random(7);
    const std::pair<VideoCoding, std::uint8_t> codings[] = {
        {VideoCoding::Mpeg2, 0x00}, {VideoCoding::H264, 0x09}, {VideoCoding::Vc1, 0x0D}};
    for (int round = 0; round < 300; ++round) {
        Bytes bytes(1 + random() % 400);
        for (auto& b : bytes) {
            const unsigned r = random() % 8;
            // Three eighths of the bytes are 00, two eighths 01, and one eighth each 09, 0D and
            // 77. This makes start codes of every coding dense.
            b = r < 3 ? 0x00 : r < 5 ? 0x01 : r < 6 ? 0x09 : r < 7 ? 0x0D : 0x77;
        }
        for (const auto& [coding, code] : codings) {
            // All ones means nothing before the stream's first byte can complete a start code,
            // unlike the zero start of countPictures.
            std::uint32_t window = 0xFFFFFFFF;
            std::int64_t whole = 0;
            for (const std::uint8_t b : bytes) {
                window = (window << 8) | b;
                whole += window == (0x00000100u | code);
            }
            // One carry lives across all chunks of a stream and coding. Each chunk's count treats
            // the bytes before it as 00, and the correction squares that count with the bytes
            // really before the cut. It adds codes that straddle a cut and removes ones assumed
            // from zeros.
            StartCodeCarry carry;
            std::int64_t counted = 0;
            for (std::size_t at = 0; at < bytes.size();) {
                const std::size_t length =
                    std::min<std::size_t>(bytes.size() - at, 1 + random() % (round % 2 ? 4 : 40));
                const auto offset = static_cast<std::int32_t>(at);
                counted += countPictures(bytes, offset, static_cast<std::int32_t>(length), coding);
                // The correction sees the same chunk bytes that countPictures just counted.
                counted += carry.correction(std::span(bytes).subspan(at, length), coding);
                at += length;
            }
            ASSERT_EQ(counted, whole) << "round " << round;
        }
    }
}

// Runs one pass over bytes written to a file.
class PassTest : public testing::Test {
  protected:
    // Each call overwrites source.evo. outputs may stay null for Check passes.
    void runPass(const Bytes& bytes, PassMode mode, OutputFiles* outputs = nullptr) {
        sample::writeFile(dir.file("source.evo"), bytes);
        InputFile source(dir.file("source.evo"));
        demux(state, host, mode, source, outputs);
    }

    // The temporary directory holds the source and all output files of a test.
    sample::TempDir dir{"tarnwick_pass"};
    // Shared by every pass in one test, so flags and counts carry over from pass to pass.
    ProgramState state;
    RecordingHost host;
};

// The muxer's navigation pack carries a system header declaring the given numbers of audio and
// video streams.
Bytes navigationPackWithBounds(int audio, int video) {
    sample::EvoMuxer muxer;
    muxer.addNavigationPack(audio, video);
    return muxer.bytes();
}

TEST_F(PassTest, StreamCountMessageNeedsAFullFirstBlockWithASystemHeaderAt14) {
    struct Case {
        int audio, video;
        const char* line;
    };
    const Case cases[] = {
        {3, 1, "It contains 1 video stream and 3 audio streams."},
        {1, 2, "It contains 2 video streams and 1 audio stream."},
        {0, 0, "It contains 0 video stream and 0 audio stream."},
    };
    // A full read block of 0xFF after the pack makes the first block full.
    const Bytes filler = sample::filled(kReadBufferSize, 0xFF);
    for (const Case& c : cases) {
        host.lines.clear();
        // With details off, the stream-count sentence is the only expected line.
        state.options.cbDetails = false;
        runPass(navigationPackWithBounds(c.audio, c.video) + filler, PassMode::Check);
        EXPECT_EQ(host.lines, Lines{c.line});
    }
    // A first block that is not full, and a pack header with stuffing.
    host.lines.clear();
    // Without filler the first block is short, so no count line may appear.
    runPass(navigationPackWithBounds(3, 1), PassMode::Check);
    Bytes stuffed = navigationPackWithBounds(3, 1);
    // In an MPEG-2 pack header, the low three bits of byte 13 give the stuffing length. Two
    // stuffing bytes at 14 move the system header away from offset 14.
    stuffed[13] |= 0x02;
    stuffed.insert(stuffed.begin() + 14, 2, 0xFF);
    runPass(stuffed + filler, PassMode::Check);
    OutputFiles none;
    // Demux mode must not log the count either. The check below covers all three passes.
    runPass(navigationPackWithBounds(3, 1) + filler, PassMode::Demux, &none);
    EXPECT_TRUE(host.lines.empty());
}

TEST_F(PassTest, ProgressEveryFourMebibytesWithTheRemainingTime) {
    // With no elapsed time, the estimate is 0 x total / done - 0 + 1 = 1 second.
    host.clockDays = 100;  // the clock stands still: elapsed time 0
    // Exactly 4 MiB gives one progress step, reported as 4/4.
    runPass(sample::filled(4 << 20, 0xFF), PassMode::Check);
    EXPECT_EQ(host.status,
              (std::vector<RecordingHost::StatusText>{{"4/4 Mbytes, Remaining time: 0:00:01", 1}}));
    EXPECT_EQ(host.progressSteps, 1);

    host.status.clear();
    // A file one byte shorter than a read block reaches no progress step.
    runPass(sample::filled(kReadBufferSize - 1, 0xFF), PassMode::Check);
    EXPECT_TRUE(host.status.empty());
}

TEST_F(PassTest, CancelStopsAfterTheBlockOfTheProgressStepAndZeroesFrameCounts) {
    // Pictures all through a 12 MiB file.
    sample::EvoMuxer muxer;
    // Each unit on stream 0xE0 opens with an MPEG-2 picture start code.
    while (muxer.size() < (12u << 20)) {
        muxer.addUnit({0xE0, {}, {}}, Bytes{0, 0, 1, 0} + sample::filled(4000, 0x55));
    }
    // Nonzero counts show that the cancelled pass zeroes them.
    state.streams.FrameCounts = {5, 6};
    // Set beforehand so the test shows the Check pass clearing it.
    state.DemuxRunning = true;
    // The flag is raised from inside the first progress step, so the pass stops after that block.
    host.onProgressStep = [&] { state.CancelRequested = true; };
    runPass(muxer.bytes(), PassMode::Check);
    EXPECT_TRUE(state.CancelRequested);
    EXPECT_FALSE(state.DemuxRunning) << "set by every pass at its start";
    EXPECT_EQ(host.progressSteps, 1) << "stopped at the first progress step";
    EXPECT_EQ(state.streams.FrameCounts, (std::array<tarnwick::FrameCount, 2>{0, 0}));
    EXPECT_EQ(host.passesStarted, 1);
    EXPECT_EQ(host.passesEnded, 1);
    // Every started pass is ended, even a cancelled one.
    EXPECT_EQ(host.passesEnded, host.passesStarted);
}

TEST_F(PassTest, FastCheckParsesUpToTheBlockPastTheLimit) {
    // DD streams that appear only in block 3, in block 4 and in block 5.
    auto audioAt = [](std::uint8_t id) {
        // A pack holding one private stream 1 packet of 200 bytes for the given sub-stream id.
        return sample::pack({sample::privateStream1(id, sample::filled(200, 0x33), 1000)});
    };
    // 3 x kReadBufferSize - 2048 filler bytes put the first audio pack at the tail of block 3. The
    // next two follow block by block.
    Bytes file = sample::filled(3 * kReadBufferSize - 2048, 0xFF) + audioAt(0x80);
    file += sample::filled(kReadBufferSize - 2048, 0xFF) + audioAt(0x81);
    file += sample::filled(kReadBufferSize - 2048, 0xFF) + audioAt(0x82);
    state.options.cbDetails = false;
    // The limit is passed while reading block 4, so block 4 is still parsed (ids 0x80 and 0x81)
    // and block 5 (0x82) is not.
    state.fastCheckLimit = 3 * kReadBufferSize + 10;  // passed by the fourth block
    runPass(file, PassMode::Check);
    EXPECT_EQ(host.lines, (Lines{"DD audio stream 0 found!", "DD audio stream 1 found!"}));
    EXPECT_TRUE(state.CancelRequested);

    host.lines.clear();
    // With fast check off, all three streams are found and no cancel is requested.
    state.options.cbFastCheck = false;
    runPass(file, PassMode::Check);
    EXPECT_EQ(host.lines.size(), 3u);
    EXPECT_FALSE(state.CancelRequested);
}

TEST_F(PassTest, CheckModeLogsFirstTimeStampsOncePerStream) {
    sample::EvoMuxer muxer;
    muxer.addUnit({0xBD, 0x81, {}}, sample::filled(100, 0x11), 0x1234);
    // A second packet of the same stream must not log its PTS again.
    muxer.addUnit({0xBD, 0x81, {}}, sample::filled(100, 0x11), 0x5678);
    muxer.addUnit({0xE1, {}, {}}, sample::filled(100, 0x22), 0x2000, 0x1000);
    muxer.addUnit({0xC5, {}, {}}, sample::filled(100, 0x22), 0x3000);  // MPEG audio: no line
    state.options.cbCountFr = false;
    // Preset counts that must survive the pass untouched.
    state.streams.FrameCounts = {3, 4};
    runPass(muxer.bytes(), PassMode::Check);
    ASSERT_GE(host.lines.size(), 4u);
    EXPECT_EQ(host.lines[0], "DD audio stream 1 found!");
    EXPECT_EQ(host.lines[1], "   First PTS = 00001234") << "plain Dolby Digital is not analysed";
    EXPECT_EQ(host.lines[2], "MPEG-2 video stream 1 found!");
    EXPECT_EQ(host.lines[3], "   First PTS = 00002000");
    for (std::size_t i = 4; i < host.lines.size(); ++i) {
        // rfind with position 0 is a starts-with test, so no later line may be a First PTS line.
        EXPECT_NE(host.lines[i].rfind("   First PTS", 0), 0u) << host.lines[i];
    }
    EXPECT_EQ(state.streams.FrameCounts, (std::array<tarnwick::FrameCount, 2>{3, 4}))
        << "\"Count frames\" unticked leaves the counts alone";
}

TEST_F(PassTest, FramesAreCountedPerVideoSlotAndAddUp) {
    // 00 00 01 0D is the VC-1 frame start code this test counts.
    const Bytes picture = Bytes{0, 0, 1, 0x0D} + sample::filled(3000, 0x77);
    sample::EvoMuxer muxer;
    // VC-1 without its stream id extension before any other video: no slot,
    // so its pictures count nowhere.
    sample::Pes slotless;
    slotless.streamId = 0xFD;
    slotless.payload = Bytes(picture.begin(), picture.begin() + 1000);
    muxer.addRaw(sample::pack({pesPacket(slotless)}));
    for (int n = 0; n < 5; ++n) {
        // Extension 0x56 puts these five pictures in video slot 1.
        muxer.addUnit({0xFD, {}, 0x56}, picture, 1000 + n);
    }
    state.options.cbDetails = false;
    // Slot 1 starts at 10, and the five named pictures make 15. The slotless packet adds nothing.
    state.streams.FrameCounts = {0, 10};
    runPass(muxer.bytes(), PassMode::Check);
    EXPECT_EQ(state.streams.FrameCounts, (std::array<tarnwick::FrameCount, 2>{0, 15}));
}

// Pictures whose start code is cut just before its last byte by the end of
// a packet: the count of the log misses them, the exact count and its own
// line do not.
TEST_F(PassTest, StartCodesSplitBetweenPacketsCountInTheExactCount) {
    const Bytes picture = Bytes{0, 0, 1, 0x0D} + sample::filled(300, 0x77);
    Bytes stream;
    for (int n = 0; n < 6; ++n) {
        stream += picture;
    }
    sample::EvoMuxer muxer;
    std::size_t at = 0;
    for (int n = 0; n < 6; ++n) {
        // This picture's bytes after its start code's 0D, then 00 00 01 of the next.
        const std::size_t end = n < 5 ? (n + 1) * picture.size() + 3 : stream.size();
        sample::Pes pes;
        pes.streamId = 0xFD;
        // Extension 0x55 selects video slot 0.
        pes.streamIdExtension = 0x55;
        if (n == 0) {
            // Only the first packet carries a PTS.
            pes.pts = 1000;
        }
        pes.payload = Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                            stream.begin() + static_cast<std::ptrdiff_t>(end));
        muxer.addRaw(sample::pack({pesPacket(pes)}));
        at = end;
    }
    state.options.cbDetails = false;
    runPass(muxer.bytes(), PassMode::Check);
    // Only the first start code lies whole in one packet, so the plain count is 1. The five split
    // ones reach only the exact count.
    EXPECT_EQ(state.streams.FrameCounts[0], 1);
    EXPECT_EQ(state.streams.exactFrameCount(0), 6);
    host.lines.clear();
    ASSERT_TRUE(
        logFrameCounts(host, state.streams.FrameCounts, 24.0, state.streams.splitStartCodes));
    EXPECT_EQ(host.lines, (Lines{"1 frames (0:00:00 s) count in video stream 0.",
                                 "6 frames (0:00:00 s) in video stream 0 with the start codes "
                                 "split between packets."}));

    // Clearing the counts resets the exact count as well.
    state.streams.clearFrameCounts();
    EXPECT_EQ(state.streams.exactFrameCount(0), 0);
}

// A count past 2^31 pictures (a feature of weeks, or a damaged file dense
// with start codes) neither wraps nor loses its line.
TEST_F(PassTest, FrameCountsGoOnPastTwoToThe31) {
    const Bytes picture = Bytes{0, 0, 1, 0x0D} + sample::filled(100, 0x77);
    sample::EvoMuxer muxer;
    for (int n = 0; n < 5; ++n) {
        muxer.addUnit({0xFD, {}, 0x55}, picture, 1000 + n);
    }
    state.options.cbDetails = false;
    // INT32_MAX plus five pictures gives 2147483652, so FrameCount must be wider than 32 bits.
    state.streams.FrameCounts = {2147483647, 0};
    runPass(muxer.bytes(), PassMode::Check);
    EXPECT_EQ(state.streams.FrameCounts[0], 2147483652);
    // The frame rate of 23.976 fps only shapes the duration text.
    ASSERT_TRUE(logFrameCounts(host, state.streams.FrameCounts, 24000.0 / 1001.0));
    EXPECT_EQ(host.lines.back().rfind("2147483652 frames (", 0), 0u) << host.lines.back();
}

// A subpicture unit cut over three packets, with a video packet carrying its
// own PTS between them: the record header stands only in front of the
// unit's first packet and carries that packet's PTS, 0 included.
TEST_F(PassTest, SubpictureRecordHeadersOnlyInFrontOfPacketsWithTheirOwnPts) {
    // unitA is long enough to be cut over three packets. unitB fits in one.
    const Bytes unitA = sample::counting(5000, 1);
    const Bytes unitB = sample::counting(300, 2);
    sample::EvoMuxer muxer;
    muxer.addUnit({0xE0, {}, {}}, sample::filled(100, 0x44), 0x7777, 0x7000);
    muxer.addUnit({0xBD, 0x22, {}}, unitA, 0x123);  // three packets
    muxer.addUnit({0xE0, {}, {}}, sample::filled(100, 0x44), 0x8888);
    muxer.addUnit({0xBD, 0x22, {}}, unitB, 0);
    // A second subpicture stream whose slot has a file but no tick.
    muxer.addUnit({0xBD, 0x23, {}}, unitB, 0x99);  // slot 3: box not ticked

    OutputFiles outputs;
    // The true flag makes the sink write the SP record headers seen in the expected bytes below.
    outputs.files.at(StreamKind::Subpicture, 2) = rawStreamFile(dir.file("sub02.sup"), true);
    outputs.files.at(StreamKind::Subpicture, 3) = rawStreamFile(dir.file("sub03.sup"), true);
    state.boxes.at(StreamKind::Subpicture, 2).checked = true;
    runPass(muxer.bytes(), PassMode::Demux, &outputs);
    outputs.closeAll();

    // PTS 0x123 is written little-endian as 23 01 00 00, followed by four zero bytes.
    const Bytes headerA = {'S', 'P', 0x23, 0x01, 0x00, 0x00, 0, 0, 0, 0};
    // unitB's PTS 0 still gets a header, written as zeros.
    const Bytes headerB = {'S', 'P', 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(sample::readFile(dir.file("sub02.sup")), headerA + unitA + headerB + unitB);
    EXPECT_TRUE(sample::readFile(dir.file("sub03.sup")).empty());
    EXPECT_TRUE(host.lines.empty()) << "demux mode logs nothing";
    // A Demux pass leaves DemuxRunning set, where the Check pass in the cancel test cleared it.
    EXPECT_TRUE(state.DemuxRunning);
}

TEST_F(PassTest, DemuxWritesOnlyTickedSlotsWithAFileOfThisRun) {
    sample::EvoMuxer muxer;
    muxer.addUnit({0xBD, 0x80, {}}, sample::counting(100, 1), 10);
    muxer.addUnit({0xBD, 0x81, {}}, sample::counting(100, 2), 10);
    muxer.addUnit({0xE0, {}, {}}, sample::counting(100, 3), 10);
    muxer.addUnit({0xC0, {}, {}}, sample::counting(50, 4), 10);  // MPEG audio: no slot of its own
    OutputFiles outputs;
    outputs.files.at(StreamKind::Audio, 0) = rawStreamFile(dir.file("a0"));
    outputs.files.at(StreamKind::Audio, 1) = rawStreamFile(dir.file("a1"));
    state.boxes.at(StreamKind::Audio, 0).checked = true;
    state.boxes.at(StreamKind::Audio, 1).checked = true;
    state.boxes.at(StreamKind::Video, 0).checked = true;  // ticked, but its command made no file
    // Audio slot 5 is ticked but has neither a file nor a stream. It yields no warning.
    state.boxes.at(StreamKind::Audio, 5).checked = true;
    runPass(muxer.bytes(), PassMode::Demux, &outputs);
    outputs.closeAll();
    EXPECT_EQ(sample::readFile(dir.file("a0")), sample::counting(100, 1));
    EXPECT_EQ(sample::readFile(dir.file("a1")), sample::counting(100, 2));
    // The MPEG audio stream gives the only warning.
    EXPECT_EQ(host.warnings,
              Lines{"MPEG audio stream 0xC0 is not written: it has no audio slot of its own."});
}

// Streams whose ids give the same slot: the slot's file and frame count hold
// the stream registered first, and nothing of the other.
TEST_F(PassTest, ASharedSlotHoldsOnlyItsRegisteredStream) {
    struct Unit {
        sample::StreamSpec stream;
        Bytes data;
    };
    struct Case {
        const char* what;
        std::vector<Unit> units;
        char kind;  // 'v', 'a' or 's'
        int slot;
        Bytes expected;
    };
    const Bytes dd = sample::counting(300, 1);
    const Bytes dts = sample::counting(200, 2);
    const Bytes ddPlus = sample::counting(250, 3);
    const Bytes mlp = sample::counting(150, 4);
    const Bytes mpegAudio = sample::counting(120, 5);
    const Bytes mpeg2 = Bytes{0, 0, 1, 0} + sample::filled(500, 0x11);
    const Bytes vc1 = Bytes{0, 0, 1, 0x0D} + sample::filled(400, 0x22);
    const Bytes sub = sample::counting(90, 6);
    const Bytes extSub = sample::counting(80, 7);
    // Each case expects exactly one warning, for the stream kept out of the shared slot. In the
    // MLP case, 0xB1 lands in unticked slot 1 without a warning, and only 0xB9 is refused.
    const Case cases[] = {
        {"Dolby Digital 0x81, then DTS-HD 0x89",
         {{{0xBD, 0x81, {}}, dd}, {{0xBD, 0x89, {}}, dts}, {{0xBD, 0x81, {}}, dd}},
         'a',
         1,
         dd + dd},
        {"DTS-HD 0x89 first keeps the slot",
         {{{0xBD, 0x89, {}}, dts}, {{0xBD, 0x81, {}}, dd}},
         'a',
         1,
         dts},
        {"Dolby Digital Plus 0xC0 and MPEG audio on stream id 0xC0",
         {{{0xBD, 0xC0, {}}, ddPlus}, {{0xC0, {}, {}}, mpegAudio}, {{0xBD, 0xC0, {}}, ddPlus}},
         'a',
         0,
         ddPlus + ddPlus},
        {"MLP id 0xB9 passes as MLP of slot 9, which holds DD+ 0xC9",
         {{{0xBD, 0xC9, {}}, ddPlus}, {{0xBD, 0xB1, {}}, mlp}, {{0xBD, 0xB9, {}}, mlp}},
         'a',
         9,
         ddPlus},
        {"MPEG-2 0xE1, then VC-1 0x56",
         {{{0xE1, {}, {}}, mpeg2}, {{0xFD, {}, 0x56}, vc1}, {{0xE1, {}, {}}, mpeg2}},
         'v',
         1,
         mpeg2 + mpeg2},
        {"VC-1 0x56 first keeps the slot",
         {{{0xFD, {}, 0x56}, vc1}, {{0xE1, {}, {}}, mpeg2}},
         'v',
         1,
         vc1},
        {"subpicture 0x21 and extended subpicture 0x61",
         {{{0xBD, 0x21, {}}, sub}, {{0xBD, 0x61, {}}, extSub}},
         's',
         1,
         Bytes{'S', 'P', 1, 0, 0, 0, 0, 0, 0, 0} + sub},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sample::EvoMuxer muxer;
        for (const Unit& unit : c.units) {
            // Every unit gets PTS 1.
            muxer.addUnit(unit.stream, unit.data, 1);
        }
        // These locals shadow the fixture's state and host, so each case starts clean.
        ProgramState state;
        RecordingHost host;
        OutputFiles outputs;
        // Points at the sink of the case's slot, whichever kind it is.
        std::unique_ptr<StreamSink>* file = nullptr;
        if (c.kind == 'v') {
            file = &outputs.files.at(StreamKind::Video, c.slot);
            state.boxes.at(StreamKind::Video, c.slot).checked = true;
        } else if (c.kind == 'a') {
            file = &outputs.files.at(StreamKind::Audio, c.slot);
            state.boxes.at(StreamKind::Audio, c.slot).checked = true;
        } else {
            file = &outputs.files.at(StreamKind::Subpicture, c.slot);
            state.boxes.at(StreamKind::Subpicture, c.slot).checked = true;
        }
        // The same output name serves every case. Each case creates its sink anew.
        const std::string name = dir.file("slot.out");
        *file = rawStreamFile(name, c.kind == 's');
        sample::writeFile(dir.file("source.evo"), muxer.bytes());
        {
            InputFile source(dir.file("source.evo"));
            demux(state, host, PassMode::Demux, source, &outputs);
        }
        outputs.closeAll();
        EXPECT_EQ(sample::readFile(name), c.expected);
        EXPECT_EQ(host.warnings.size(), 1u) << "one warning for the stream left out";
    }
}

// Both modes count the pictures of the stream that holds the slot only.
TEST_F(PassTest, ASharedVideoSlotCountsOnlyItsRegisteredStream) {
    // This MPEG-2 unit holds two picture start codes, so slot 1 counts 2.
    const Bytes mpeg2 = Bytes{0, 0, 1, 0} + Bytes{0, 0, 1, 0} + sample::filled(500, 0x11);
    const Bytes vc1 = Bytes{0, 0, 1, 0x0D} + sample::filled(400, 0x22);
    sample::EvoMuxer muxer;
    muxer.addUnit({0xE1, {}, {}}, mpeg2, 1);
    for (int n = 0; n < 3; ++n) {
        // VC-1 id 0x56 also maps to slot 1, but slot 1 already belongs to MPEG-2 0xE1, so its
        // three pictures count nowhere.
        muxer.addUnit({0xFD, {}, 0x56}, vc1, 2);
    }
    state.options.cbDetails = false;
    runPass(muxer.bytes(), PassMode::Check);
    EXPECT_EQ(state.streams.FrameCounts, (std::array<FrameCount, 2>{0, 2}));

    OutputFiles outputs;
    outputs.files.at(StreamKind::Video, 1) = rawStreamFile(dir.file("v1"));
    state.boxes.at(StreamKind::Video, 1).checked = true;
    // Counts reset so the Demux pass's own count is checked.
    state.streams.FrameCounts = {0, 0};
    runPass(muxer.bytes(), PassMode::Demux, &outputs);
    outputs.closeAll();
    EXPECT_EQ(state.streams.FrameCounts, (std::array<FrameCount, 2>{0, 2}));
    // The slot file holds the MPEG-2 unit only.
    EXPECT_EQ(sample::readFile(dir.file("v1")), mpeg2);
}

// A 0xFD packet without a stream id extension names no stream: it is not
// written into the slot of the video packet before it.
TEST_F(PassTest, AVideoPacketThatNamesNoStreamIsNotWritten) {
    const Bytes vc1 = Bytes{0, 0, 1, 0x0D} + sample::filled(400, 0x22);
    sample::EvoMuxer muxer;
    // Extension 0x55 makes these packets stream 0, slot 0.
    muxer.addUnit({0xFD, {}, 0x55}, vc1, 1);
    sample::Pes unnamed;
    unnamed.streamId = 0xFD;
    unnamed.payload = sample::filled(300, 0x99);
    // The raw packet has no extension, so it belongs to no slot.
    muxer.addRaw(sample::pack({pesPacket(unnamed)}));
    muxer.addUnit({0xFD, {}, 0x55}, vc1, 2);
    OutputFiles outputs;
    outputs.files.at(StreamKind::Video, 0) = rawStreamFile(dir.file("v0"));
    state.boxes.at(StreamKind::Video, 0).checked = true;
    runPass(muxer.bytes(), PassMode::Demux, &outputs);
    outputs.closeAll();
    // Only the two named VC-1 units reach the file.
    EXPECT_EQ(sample::readFile(dir.file("v0")), vc1 + vc1);
}

}  // namespace
}  // namespace tarnwick
