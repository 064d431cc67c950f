/*
 * Tests the VC-1 framer with streams built from sample sequence headers, entry points and frames.
 * Frames must come out whole and in decoding order, each with a time and a key-frame flag. Where
 * every frame has a PTS, the times are those stamps sorted, so stamps given in display order still
 * yield rising decoding times. Where frames have none, each time counts on by one frame duration,
 * stretched by repeated frames. Track settings come from the sequence header. The run helper and
 * the video_feed.h helpers feed packets in pieces of a chosen size, and damaged, cut or oversized
 * input must be skipped with warnings while the other frames keep their times.
 */
#include "framing/vc1_framer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "sample/vc1_headers.h"
#include "tests/framing/video_feed.h"

namespace tarnwick::framing {
namespace {

using test::Bytes;

// 90000 * 1001 / 24000 = 3753.75 ticks per frame, rounded to 3754; the untimed expectations use
// the exact 41,708,333 ns instead.
constexpr std::uint32_t kFrameTicks = 3754;  // 24000/1001, as 90 kHz ticks round it

// Frame headers without repeated frames: PTYPE, then RPTFRM 0 (the default
// sequence has PULLDOWN set), then picture data.
Bytes frame(std::uint8_t firstByte, std::uint8_t fill = 0x5A) {
    // The picture is the type byte and thirty fill bytes; sampleGroup gives each frame its own
    // fill so that frames compare unequal.
    Bytes picture = {firstByte};
    picture.insert(picture.end(), 30, fill);
    return sample::vc1Frame(picture);
}
// The leading bits are the PTYPE code (0 P, 10 B, 110 I, 1110 BI, 1111 skipped) and, except for
// the skipped frame, the two RPTFRM bits after it; the rest only fill the byte.
constexpr std::uint8_t kI = 0xC4;        // 110 00 ...
constexpr std::uint8_t kP = 0x04;        // 0 00 ...
constexpr std::uint8_t kB = 0x84;        // 10 00 ...
constexpr std::uint8_t kBI = 0xE2;       // 1110 00 ...
constexpr std::uint8_t kPTwice = 0x24;   // 0 01 ...: shown for two frames
constexpr std::uint8_t kSkipped = 0xF7;  // 1111, no pulldown fields

// Sequence header, then entry point, both with default fields; the tests expect these to give
// 1920x1080 and a 1001/24000 s frame.
Bytes sequenceStart() {
    return test::joined({sample::vc1SequenceHeader({}), sample::vc1EntryPoint({})});
}

// Decoding order I P B B P B B, shown I B B P B B P.
struct Group {
    std::vector<Bytes> frames;
    std::vector<std::uint32_t> ptsTicks;  // each frame's PTS
};

Group sampleGroup() {
    Group group;
    const std::uint8_t types[] = {kI, kP, kB, kB, kP, kB, kB};
    // shown[n] is the display position of the nth frame in decoding order, e.g. the first P (n =
    // 1) is shown fourth, at 90000 + 3 * 3754 ticks.
    const std::uint32_t shown[] = {0, 3, 1, 2, 6, 4, 5};
    for (int n = 0; n < 7; ++n) {
        group.frames.push_back(frame(types[n], static_cast<std::uint8_t>(0x40 + n)));
        group.ptsTicks.push_back(90000 + kFrameTicks * shown[n]);
    }
    const Bytes start = sequenceStart();
    // Only the first frame carries the headers, and its expected output includes them: a frame's
    // bytes run from the headers in front of it.
    group.frames[0].insert(group.frames[0].begin(), start.begin(), start.end());
    return group;
}

// One framer per call; test::feed ends with finish(), so the output is complete on return.
test::VideoOutput run(const std::vector<test::VideoPacket>& packets, std::size_t pieceSize) {
    test::VideoOutput output;
    Vc1Framer framer(test::keepFrames(output), test::keepWarnings(output));
    test::feed(framer, packets, pieceSize);
    return output;
}

TEST(Vc1Framer, GivesTheFramesInDecodingOrderTheLowestTimesFirst) {
    const Group group = sampleGroup();
    std::vector<test::VideoPacket> perFrame;
    for (std::size_t n = 0; n < group.frames.size(); ++n) {
        perFrame.push_back({group.ptsTicks[n], group.frames[n]});
    }
    // The same stream in 29-byte packets with only the first stamped, so every frame after the
    // first must be timed from durations.
    const auto firstOnly = test::cutIntoPackets(test::joined(group.frames), 29, 90000);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{6}, std::size_t{4096}}) {
        SCOPED_TRACE(piece);
        const test::VideoOutput outputs[] = {run(perFrame, piece), run(firstOnly, piece)};
        for (const bool everyFrameTimed : {true, false}) {
            const test::VideoOutput& output = outputs[everyFrameTimed ? 0 : 1];
            ASSERT_EQ(output.frames.size(), group.frames.size());
            for (std::size_t n = 0; n < group.frames.size(); ++n) {
                SCOPED_TRACE(n);
                EXPECT_EQ(output.frames[n].bytes, group.frames[n]);
                // As mkvmerge writes it and ffmpeg reads it: a decoding
                // time, from the PTS values or from the frames' durations.
                const auto step = static_cast<std::int64_t>(n);
                // With a stamp per frame, frame n gets the nth lowest stamp, 90000 + 3754 * n
                // ticks, although the stamps come in display order. Without them, frame n gets 1 s
                // (ticksInNs(90000)) plus n durations of 41,708,333 ns.
                EXPECT_EQ(output.frames[n].timeNs,
                          everyFrameTimed ? test::ticksInNs(90000 + kFrameTicks * step)
                                          : test::ticksInNs(90000) + 41'708'333 * step);
                EXPECT_EQ(output.frames[n].keyFrame, n == 0);
            }
            EXPECT_TRUE(output.warnings.empty());
        }
    }
}

TEST(Vc1Framer, KeyFramesAreIFramesAndFramesAfterAnEntryPoint) {
    // As mkvmerge flags them: a P frame after an entry point is one, a BI
    // frame is none.
    const Bytes stream = test::joined({sequenceStart(), frame(kP), frame(kBI), frame(kI), frame(kB),
                                       sample::vc1EntryPoint({}), frame(kB), frame(kP)});
    const auto output = run({{0, stream}}, 100);
    std::vector<bool> keys;
    for (const auto& f : output.frames) {
        keys.push_back(f.keyFrame);
    }
    EXPECT_EQ(keys, (std::vector<bool>{true, false, true, false, true, false}));
}

TEST(Vc1Framer, UntimedFramesLastAsTheirRepeatedFramesSay) {
    const Bytes stream =
        test::joined({sequenceStart(), frame(kPTwice), frame(kSkipped), frame(kP), frame(kP)});
    // 9000 ticks is 100 ms and times only the first frame; the rest count on from durations, fed
    // in 7-byte pieces.
    const auto output = run({{9000, stream}}, 7);
    ASSERT_EQ(output.frames.size(), 4u);
    const std::int64_t frameNs = 41'708'333;
    // Frame 0 repeats once, so it lasts two durations; the skipped frame and the P frames last one
    // each, giving 100 ms, then +2, +3 and +4 durations.
    EXPECT_EQ(output.frames[0].timeNs, 100'000'000);
    EXPECT_EQ(output.frames[1].timeNs, 100'000'000 + 2 * frameNs);
    EXPECT_EQ(output.frames[2].timeNs, 100'000'000 + 3 * frameNs);
    EXPECT_EQ(output.frames[3].timeNs, 100'000'000 + 4 * frameNs);
}

TEST(Vc1Framer, PrivateDataIsTheBitmapHeaderMkvmergeWrites) {
    test::VideoOutput output;
    Vc1Framer framer(test::keepFrames(output), test::keepWarnings(output));
    // track() is read after feed, which has already called finish().
    test::feed(framer, {{0, test::joined({sequenceStart(), frame(kI)})}}, 64);
    const auto track = framer.track();
    ASSERT_TRUE(track);
    EXPECT_EQ(track->codecId, "V_MS/VFW/FOURCC");
    // mkvmerge 74's CodecPrivate for an elementary stream of these headers.
    const Bytes expected = {0x44, 0x00, 0x00, 0x00, 0x80, 0x07, 0x00, 0x00, 0x38, 0x04, 0x00, 0x00,
                            0x01, 0x00, 0x18, 0x00, 0x57, 0x56, 0x43, 0x31, 0x00, 0xec, 0x5e, 0x00,
                            0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x0f, 0xdb, 0xfe, 0x3b,
                            0xf2, 0x1b, 0x8a, 0x3b, 0xf8, 0x86, 0xf1, 0x80, 0x4a, 0x02, 0x02, 0x02,
                            0x80, 0x00, 0x00, 0x01, 0x0e, 0x58, 0x40, 0x80};
    // Compared whole, byte for byte, with the reference bytes.
    EXPECT_EQ(track->codecPrivate, expected);
    // The default duration is the exact 1001/24000 s in nanoseconds, not the rounded tick value.
    EXPECT_EQ(track->defaultDurationNs, 41'708'333);
    ASSERT_TRUE(track->video);
    EXPECT_EQ(track->video->pixelWidth, 1920u);
    EXPECT_EQ(track->video->pixelHeight, 1080u);
    // The default headers give no display width.
    EXPECT_FALSE(track->video->displayWidth);
}

TEST(Vc1Framer, DisplaySizeFromTheDisplayExtensionOrTheSampleShape) {
    struct Case {
        std::uint32_t width, height, displayWidth, displayHeight, aspectRatio;
        std::optional<std::uint32_t> shownWidth, shownHeight;
    };
    // In the second case the shown width is 720 * 10 / 11 = 654.5..., rounded to 655, with the
    // height unchanged. The third expects no display size, since it equals the coded size with
    // square samples.
    const Case cases[] = {
        {1440, 1080, 1920, 1080, 1, 1920, 1080},                  // as mkvmerge: the display size
        {720, 480, 720, 480, 3, 655, 480},                        // 10:11 samples
        {1920, 1080, 1920, 1080, 1, std::nullopt, std::nullopt},  // nothing to add
    };
    for (const Case& c : cases) {
        sample::Vc1SequenceFields fields;
        // The header stores coded sizes as halves minus one and display sizes minus one, e.g. a
        // width of 1440 is written as 719 and a display width of 1920 as 1919.
        fields.maxCodedWidth = c.width / 2 - 1;
        fields.maxCodedHeight = c.height / 2 - 1;
        fields.dispHorizSize = c.displayWidth - 1;
        fields.dispVertSize = c.displayHeight - 1;
        fields.aspectRatio = c.aspectRatio;
        test::VideoOutput output;
        Vc1Framer framer(test::keepFrames(output), test::keepWarnings(output));
        test::feed(framer,
                   {{0, test::joined({sample::vc1SequenceHeader(fields), sample::vc1EntryPoint({}),
                                      frame(kI)})}},
                   64);
        ASSERT_TRUE(framer.track());
        EXPECT_EQ(framer.track()->video->pixelWidth, c.width);
        EXPECT_EQ(framer.track()->video->displayWidth, c.shownWidth) << c.width;
        EXPECT_EQ(framer.track()->video->displayHeight, c.shownHeight) << c.width;
    }
}

TEST(Vc1Framer, SkipsDamageAndKeepsTheOtherFramesInTime) {
    const Group group = sampleGroup();
    // The stream starts inside a frame: a slice, then garbage.
    const Bytes lead = {0x00, 0x00, 0x01, 0x0B, 0x12, 0x34, 0x56};
    // A frame whose data runs into a start code no stream holds.
    const Bytes broken = test::joined({group.frames[3], {0x00, 0x00, 0x01, 0x05, 0x77}});
    // The lead comes in its own packet, stamped 500 and before any sequence header; then one
    // packet per frame, with frame 3 replaced by the broken one.
    std::vector<test::VideoPacket> packets = {{500, lead}};
    for (std::size_t n = 0; n < group.frames.size(); ++n) {
        packets.push_back({group.ptsTicks[n], n == 3 ? broken : group.frames[n]});
    }
    const auto output = run(packets, 5);
    // Frame 3 is dropped and the rest are unchanged: outputs 0 to 2 are frames 0 to 2, outputs 3
    // to 5 are frames 4 to 6.
    ASSERT_EQ(output.frames.size(), group.frames.size() - 1);
    for (std::size_t n = 0; n < output.frames.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(output.frames[n].bytes, group.frames[n < 3 ? n : n + 1]);
    }
    // The skipped frame's time is gone from the sorted times: the last
    // frame's is the highest.
    EXPECT_EQ(output.frames.back().timeNs, test::ticksInNs(90000 + kFrameTicks * 6));
    // Two warnings are expected, their text unchecked; on failure the message prints them.
    EXPECT_EQ(output.warnings.size(), 2u) << ::testing::PrintToString(output.warnings);
}

TEST(Vc1Framer, AFrameLargerThanAnyRealOneIsSkippedWithoutHoldingIt) {
    // Slices of 12 MB each: the frame outgrows the limit at its third.
    Bytes slice = {0x00, 0x00, 0x01, 0x0B};
    // Each slice is 12 << 20 = 12,582,912 bytes after its slice start code.
    slice.resize(12u << 20, 0x5A);
    test::VideoOutput output;
    Vc1Framer framer(test::keepFrames(output), test::keepWarnings(output));
    framer.startPacket(90000, {});
    framer.addPayload(test::joined({sequenceStart(), frame(kI)}));
    for (int n = 0; n < 3; ++n) {
        framer.addPayload(slice);
    }
    framer.startPacket(90000 + kFrameTicks, {});
    framer.addPayload(frame(kP));
    framer.finish();
    ASSERT_EQ(output.frames.size(), 1u);
    EXPECT_EQ(output.frames[0].bytes, frame(kP));
    EXPECT_EQ(output.frames[0].timeNs, test::ticksInNs(90000 + kFrameTicks));
    EXPECT_EQ(output.warnings.size(), 1u);
}

TEST(Vc1Framer, SurvivesDamageAnywhere) {
    const Group group = sampleGroup();
    const Bytes stream = test::joined(group.frames);
    std::size_t frames = 0;
    // Each seed gives its own damaged stream, packets of 1 to 97 bytes (1 + seed % 97) and pieces
    // of 1 to 13 bytes (1 + seed % 13).
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        const Bytes input = test::damaged(stream, seed);
        const auto output = run(test::cutIntoPackets(input, 1 + seed % 97, 90000), 1 + seed % 13);
        // Each frame is a piece of the stream as it came, warned of once.
        for (const auto& frame : output.frames) {
            // std::search must find the frame's bytes as one run in the damaged input, so a frame
            // never joins or alters bytes.
            EXPECT_NE(
                std::search(input.begin(), input.end(), frame.bytes.begin(), frame.bytes.end()),
                input.end());
        }
        EXPECT_LE(output.frames.size(), group.frames.size());
        // frames sums over all seeds; at the end it must exceed 300 * 7 / 3 = 700, a third of the
        // undamaged count.
        frames += output.frames.size();
        // A set smaller than the list would mean a warning text came twice within one run.
        std::set<std::string> kinds(output.warnings.begin(), output.warnings.end());
        EXPECT_EQ(kinds.size(), output.warnings.size()) << "a warning repeated";
    }
    // Most damage leaves most frames whole.
    EXPECT_GT(frames, 300 * group.frames.size() / 3);
}

}  // namespace
}  // namespace tarnwick::framing
