/*
 * Tests Mpeg2Framer on streams built here bit by bit. unit() prefixes a start code, and the
 * helpers below write MPEG-2 sequence, extension, group and picture syntax. sampleGroup assembles
 * a six-picture group in decoding order, with the show time and key flag each frame must get.
 * run() feeds packets to a fresh framer through test::feed and collects frames and warnings;
 * expectGroup compares them frame by frame. The tests vary where PTS values fall, how the payload
 * is split and how the stream is damaged, and require frames to stay byte-exact pieces of the
 * input.
 */
#include "framing/mpeg2_framer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "base/bit_writer.h"
#include "tests/framing/video_feed.h"

namespace tarnwick::framing {
namespace {

using test::Bytes;

// The start code prefix 00 00 01 and the unit's code, followed by the BitWriter's bytes.
Bytes unit(std::uint8_t code, const BitWriter& fields) {
    Bytes out = {0x00, 0x00, 0x01, code};
    out.insert(out.end(), fields.bytes().begin(), fields.bytes().end());
    return out;
}

Bytes sequenceHeader(std::uint32_t width, std::uint32_t height, std::uint32_t aspect,
                     std::uint32_t rate) {
    BitWriter w;
    // Sizes up to 4095 fit the 12-bit fields. aspect and rate are MPEG-2's 4-bit codes, e.g.
    // aspect 3 for 16:9 and rate 3 for 25 Hz.
    w.putBits(12, width);
    w.putBits(12, height);
    w.putBits(4, aspect);
    w.putBits(4, rate);
    w.putBits(18, 20000);  // bit_rate_value
    w.putBits(1, 1);       // marker
    w.putBits(10, 112);    // vbv_buffer_size_value
    w.putBits(3, 0);       // constrained, no matrices
    return unit(0xB3, w);
}

Bytes sequenceExtension(bool progressive) {
    BitWriter w;
    w.putBits(4, 1);     // sequence extension
    w.putBits(8, 0x48);  // main profile, main level
    // progressive_sequence; sampleGroup passes false, so its stream is interlaced.
    w.putBit(progressive);
    w.putBits(2, 1);  // 4:2:0
    w.putBits(4, 0);  // size extensions
    // bit_rate_extension, then the marker bit and vbv_buffer_size_extension.
    w.putBits(12, 0);
    w.putBits(1, 1);
    w.putBits(8, 0);
    w.putBits(8, 0);  // low_delay, frame rate extensions
    return unit(0xB5, w);
}

Bytes groupHeader() {
    BitWriter w;
    // Only bit 12 is set in the 25-bit time code: the marker bit between minutes and seconds,
    // which must be 1.
    w.putBits(25, 1 << 12);  // time code with its marker bit
    w.putBits(2, 0);         // open, not broken
    // The header's 27 bits are padded to a whole byte before the next start code.
    w.alignWithZeros();
    return unit(0xB8, w);
}

// MPEG-2 picture_coding_type values: 1 for I, 2 for P, 3 for B.
constexpr std::uint32_t kI = 1;
constexpr std::uint32_t kP = 2;
constexpr std::uint32_t kB = 3;

// A picture header, its coding extension and one slice of `fill` bytes.
Bytes picture(std::uint32_t temporalReference, std::uint32_t type, std::uint32_t structure = 3,
              std::uint8_t fill = 0x5A) {
    BitWriter header;
    // temporal_reference gives display order within the group; the tests expect it to time
    // pictures whose packet has no PTS.
    header.putBits(10, temporalReference);
    header.putBits(3, type);
    header.putBits(16, 0xFFFF);  // vbv_delay
    // P and B pictures carry the forward vector code and B pictures also the backward one, so the
    // header's length depends on the type.
    if (type != kI) {
        header.putBits(4, 7);  // full_pel_forward_vector, forward_f_code
    }
    if (type == kB) {
        header.putBits(4, 7);
    }
    header.putBit(false);  // extra_bit_picture
    header.alignWithZeros();
    BitWriter extension;
    extension.putBits(4, 8);  // picture coding extension
    extension.putBits(16, 0xFFFF);
    extension.putBits(2, 0);
    // picture_structure: 3 for a frame picture, 1 and 2 for the top and bottom field, as
    // KeepsBothFieldsOfAPictureInOneFrame uses them.
    extension.putBits(2, structure);
    extension.putBits(8, 0x43);  // top_field_first ... progressive_frame
    extension.putBits(6, 0);
    // A slice of 4 + 40 = 44 bytes ends each picture; SkipsDamage removes exactly these 44 bytes
    // to leave a picture without slices.
    Bytes slice = {0x00, 0x00, 0x01, 0x01};
    slice.insert(slice.end(), 40, fill);
    return test::joined({unit(0x00, header), unit(0xB5, extension), slice});
}

const Bytes kSequenceEnd = {0x00, 0x00, 0x01, 0xB7};

// A group as a DVD carries it, in decoding order: I2 B0 B1 P5 B3 B4, shown
// one frame (3600 ticks at 25 Hz) apart from 90000 on.
struct Group {
    std::vector<Bytes> frames;             // what each block holds
    std::vector<std::uint32_t> showTicks;  // when each is shown
    std::vector<bool> keys;
};

Group sampleGroup() {
    const Bytes head =
        test::joined({sequenceHeader(720, 576, 3, 3), sequenceExtension(false), groupHeader()});
    Group group;
    // Decoding order I2 B0 B1 P5 B3 B4: each B picture follows the references it is shown between.
    const std::uint32_t refs[] = {2, 0, 1, 5, 3, 4};
    const std::uint32_t types[] = {kI, kB, kB, kP, kB, kB};
    for (int n = 0; n < 6; ++n) {
        Bytes frame = picture(refs[n], types[n]);
        if (n == 0) {
            frame.insert(frame.begin(), head.begin(), head.end());
        }
        group.frames.push_back(frame);
        // Show time from the temporal reference: I2 at 90000 + 7200 = 97200 ticks, B0 at 90000.
        group.showTicks.push_back(90000 + 3600 * refs[n]);
        group.keys.push_back(types[n] == kI);
    }
    // The sequence end code is expected to stay in the last frame's block.
    group.frames.back().insert(group.frames.back().end(), kSequenceEnd.begin(), kSequenceEnd.end());
    return group;
}

test::VideoOutput run(const std::vector<test::VideoPacket>& packets, std::size_t pieceSize) {
    test::VideoOutput output;
    // A new framer per run, so no state carries over between packings.
    Mpeg2Framer framer(test::keepFrames(output), test::keepWarnings(output));
    test::feed(framer, packets, pieceSize);
    return output;
}

void expectGroup(const test::VideoOutput& output, const Group& group) {
    // ASSERT stops the check before it indexes past a short output.
    ASSERT_EQ(output.frames.size(), group.frames.size());
    for (std::size_t n = 0; n < group.frames.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(output.frames[n].bytes, group.frames[n]);
        EXPECT_EQ(output.frames[n].timeNs, test::ticksInNs(group.showTicks[n]));
        EXPECT_EQ(output.frames[n].keyFrame, group.keys[n]);
    }
}

TEST(Mpeg2Framer, CutsPicturesAndTimesThemWhateverThePacketsCarry) {
    const Group group = sampleGroup();
    // A PTS on every picture's packet.
    std::vector<test::VideoPacket> perPicture;
    for (std::size_t n = 0; n < group.frames.size(); ++n) {
        perPicture.push_back({group.showTicks[n], group.frames[n]});
    }
    // One PTS for the whole stream, the pictures across packets of 37 bytes
    // (several in one packet, one across several): the others are timed by
    // their temporal references.
    const auto firstOnly = test::cutIntoPackets(test::joined(group.frames), 37, 90000 + 7200);
    // Each packing is fed in pieces of 1, 5 and 4096 bytes, and every result must match the group.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{4096}}) {
        SCOPED_TRACE(piece);
        // both is a std::initializer_list holding the two outputs.
        const auto both = {run(perPicture, piece), run(firstOnly, piece)};
        for (const test::VideoOutput& output : both) {
            expectGroup(output, group);
            EXPECT_TRUE(output.warnings.empty());
        }
    }
}

TEST(Mpeg2Framer, AGroupWithoutPtsIsShownAfterTheGroupBefore) {
    Group first = sampleGroup();
    // Removing the first group's sequence end joins both groups into one run of pictures.
    first.frames.back().resize(first.frames.back().size() - kSequenceEnd.size());
    const Group second = sampleGroup();
    // Only the first 500-byte packet has a PTS: 97200, that of the first I2.
    const auto packets = test::cutIntoPackets(
        test::joined({test::joined(first.frames), test::joined(second.frames)}), 500, 90000 + 7200);
    const auto output = run(packets, 64);
    ASSERT_EQ(output.frames.size(), 12u);
    for (std::size_t n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(output.frames[n].timeNs, test::ticksInNs(first.showTicks[n]));
        // Six pictures on: the second group's references count from 0 again.
        EXPECT_EQ(output.frames[6 + n].timeNs, test::ticksInNs(second.showTicks[n] + 6 * 3600));
        EXPECT_EQ(output.frames[6 + n].bytes, second.frames[n]);
    }
}

TEST(Mpeg2Framer, DescribesTheTrackFromTheSequenceHeader) {
    test::VideoOutput output;
    Mpeg2Framer framer(test::keepFrames(output), test::keepWarnings(output));
    // No track exists before a sequence header has been seen.
    EXPECT_FALSE(framer.track());
    const Group group = sampleGroup();
    test::feed(framer, {{90000, test::joined(group.frames)}}, 4096);
    const auto track = framer.track();
    ASSERT_TRUE(track);
    EXPECT_EQ(track->codecId, "V_MPEG2");
    // CodecPrivate holds the sequence header and its extension, but not the group header that
    // follows them in the stream.
    EXPECT_EQ(track->codecPrivate,
              test::joined({sequenceHeader(720, 576, 3, 3), sequenceExtension(false)}));
    // Rate code 3 is 25 Hz: 40 ms per frame.
    EXPECT_EQ(track->defaultDurationNs, 40'000'000);
    ASSERT_TRUE(track->video);
    EXPECT_EQ(track->video->pixelWidth, 720u);
    EXPECT_EQ(track->video->pixelHeight, 576u);
    // 16:9 on 576 lines, as mkvmerge shows it.
    EXPECT_EQ(track->video->displayWidth, 1024u);
    EXPECT_EQ(track->video->displayHeight, 576u);
}

TEST(Mpeg2Framer, DisplaySizeFollowsTheAspectRatioCode) {
    struct Case {
        std::uint32_t width, height, aspect;
        std::optional<std::uint32_t> displayWidth;
    };
    // Display width is height × aspect: 480 × 16 / 9 = 853.3 rounds to 853, and 576 × 4 / 3 = 768.
    // A 640x480 frame at 4:3 already has that shape, and 352x288 has square samples, so neither
    // gets a display size.
    const Case cases[] = {
        {720, 480, 3, 853},           // 16:9, as mkvmerge rounds it
        {720, 576, 2, 768},           // 4:3
        {640, 480, 2, std::nullopt},  // 4:3 square pixels: no display size
        {352, 288, 1, std::nullopt},  // square samples
    };
    for (const Case& c : cases) {
        test::VideoOutput output;
        Mpeg2Framer framer(test::keepFrames(output), test::keepWarnings(output));
        test::feed(framer,
                   {{0, test::joined({sequenceHeader(c.width, c.height, c.aspect, 4),
                                      sequenceExtension(true), picture(0, kI)})}},
                   64);
        ASSERT_TRUE(framer.track());
        EXPECT_EQ(framer.track()->video->displayWidth, c.displayWidth)
            << c.width << "x" << c.height;
        // Rate code 4 is 30000/1001 Hz, so a frame lasts 1001/30000 s, rounded to 33,366,667 ns.
        EXPECT_EQ(framer.track()->defaultDurationNs, 33'366'667);
    }
}

TEST(Mpeg2Framer, KeepsBothFieldsOfAPictureInOneFrame) {
    const Bytes head = test::joined({sequenceHeader(720, 480, 2, 4), sequenceExtension(false)});
    const Bytes first = picture(0, kI, 1, 0x11);
    const Bytes second = picture(0, kP, 2, 0x22);
    const Bytes next = picture(1, kP, 3, 0x33);
    const auto output =
        run({{3003, test::joined({head, first})}, {std::nullopt, second}, {6006, next}}, 16);
    ASSERT_EQ(output.frames.size(), 2u);
    // Both fields and the headers before them make one key frame; the second field adds no frame
    // of its own.
    EXPECT_EQ(output.frames[0].bytes, test::joined({head, first, second}));
    EXPECT_TRUE(output.frames[0].keyFrame);
    EXPECT_EQ(output.frames[1].bytes, next);
    EXPECT_EQ(output.frames[1].timeNs, test::ticksInNs(6006));
}

TEST(Mpeg2Framer, SkipsDamageAndKeepsTheOtherPicturesInTime) {
    const Group group = sampleGroup();
    // Bytes before the first sequence header, given their own PTS; they must be skipped with one
    // warning.
    const Bytes garbage = {0x12, 0x00, 0x00, 0x01, 0x01, 0x44, 0x00, 0x00, 0x01, 0x00, 0x55};
    // A picture header whose slices were lost: the next picture follows it.
    const Bytes cut = Bytes(group.frames[2].begin(), group.frames[2].end() - 44);
    std::vector<test::VideoPacket> packets = {
        {1000, garbage},  // the stream starts mid-picture
        {group.showTicks[0], group.frames[0]},
        {group.showTicks[1], group.frames[1]},
        {group.showTicks[2], cut},
        {group.showTicks[3], group.frames[3]},
        {group.showTicks[4], test::joined({group.frames[4], {0x00, 0x00, 0x01, 0xB4}})},
        {group.showTicks[5], group.frames[5]},
    };
    // Pieces of 7 bytes split start codes across feeds.
    const auto output = run(packets, 7);
    // The cut picture and the one that ends in a sequence error code go.
    ASSERT_EQ(output.frames.size(), 4u);
    const std::size_t kept[] = {0, 1, 3, 5};
    for (std::size_t n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        const std::size_t from = kept[n];
        EXPECT_EQ(output.frames[n].bytes, group.frames[from]);
        // The kept pictures keep their own show times; the dropped ones shift nothing.
        EXPECT_EQ(output.frames[n].timeNs, test::ticksInNs(group.showTicks[from]));
    }
    // The lead-in, the cut picture, the error code.
    EXPECT_EQ(output.warnings.size(), 3u) << ::testing::PrintToString(output.warnings);
}

TEST(Mpeg2Framer, AStreamWithoutSequenceHeaderGivesNoFrameAndNoTrack) {
    const Group group = sampleGroup();
    test::VideoOutput output;
    Mpeg2Framer framer(test::keepFrames(output), test::keepWarnings(output));
    // Only B pictures with no sequence header before them: nothing can be framed, and one warning
    // covers the whole stream.
    test::feed(framer, {{0, group.frames[1]}, {3600, group.frames[2]}}, 3);
    EXPECT_TRUE(output.frames.empty());
    EXPECT_FALSE(framer.track());
    EXPECT_EQ(output.warnings.size(), 1u);
}

TEST(Mpeg2Framer, SurvivesDamageAnywhere) {
    const Group group = sampleGroup();
    const Bytes stream = test::joined(group.frames);
    std::size_t frames = 0;
    // Each seed damages the stream differently; packet sizes run from 1 to 97 bytes and piece
    // sizes from 1 to 13.
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        const Bytes input = test::damaged(stream, seed);
        const auto output = run(test::cutIntoPackets(input, 1 + seed % 97, 90000), 1 + seed % 13);
        // Each frame is a piece of the stream as it came, warned of once.
        for (const auto& frame : output.frames) {
            // Each frame must occur as a contiguous run of the damaged input, so the framer
            // neither invents nor reorders bytes.
            EXPECT_NE(
                std::search(input.begin(), input.end(), frame.bytes.begin(), frame.bytes.end()),
                input.end());
        }
        EXPECT_LE(output.frames.size(), group.frames.size());
        // Summed over all seeds and required to exceed 300 × 6 / 3 = 600, an average of more than
        // two of six frames per run.
        frames += output.frames.size();
        // Duplicate warning texts collapse in the set, so equal sizes mean no text repeated within
        // one run.
        std::set<std::string> kinds(output.warnings.begin(), output.warnings.end());
        EXPECT_EQ(kinds.size(), output.warnings.size()) << "a warning repeated";
    }
    // Most damage leaves most frames whole.
    EXPECT_GT(frames, 300 * group.frames.size() / 3);
}

}  // namespace
}  // namespace tarnwick::framing
