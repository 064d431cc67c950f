/*
 * Builds H.264 bitstreams bit by bit (Exp-Golomb codes, sequence and picture sets, slices,
 * delimiters, Annex B start codes and emulation prevention) and checks that H264Framer cuts them
 * into length-prefixed access units with the right times, key flags and track settings.
 * sampleStream gives four pictures in decode order together with their expected blocks, stamps and
 * key flags, and run feeds packets through the shared video_feed helpers. Tests vary piece and
 * packet sizes so start codes and NAL units are split across addPayload calls.
 */
#include "framing/h264_framer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "base/bit_writer.h"
#include "tests/framing/video_feed.h"

namespace tarnwick::framing {
namespace {

using test::Bytes;

// Writes an unsigned Exp-Golomb code: bits counts the bits after the leading one of value + 1,
// written as that many zeros and then value + 1 in bits + 1 bits. E.g. 3: value + 1 is 100b, bits
// is 2, giving 00100; 0 gives a single 1. The 64-bit sum keeps value + 1 from wrapping.
void putUnsignedCode(BitWriter& w, std::uint32_t value) {
    int bits = 0;
    while ((std::uint64_t{value} + 1) >> (bits + 1) != 0) {
        ++bits;
    }
    w.putBits(bits, 0);
    w.putBits(bits + 1, value + 1);
}

// The rbsp stop bit and alignment, and an emulation prevention byte 03
// wherever two 00 bytes would be followed by 00 to 03.
Bytes nal(std::uint8_t header, BitWriter& w) {
    w.putBits(1, 1);
    w.alignWithZeros();
    Bytes out = {header};
    int zeros = 0;
    for (const std::uint8_t byte : w.bytes()) {
        // After two zero bytes any byte up to 03 gets a 03 first, so 00 00 01 becomes 00 00 03 01;
        // the count restarts after the inserted byte, and the header byte is never checked.
        if (zeros >= 2 && byte <= 0x03) {
            out.push_back(0x03);
            zeros = 0;
        }
        out.push_back(byte);
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return out;
}

// Given in order where not all defaults: {widthMbs, heightUnits, cropBottom,
// frameMbsOnly, sarIdc, unitsInTick, timeScale}.
struct SequenceFields {
    // In 16-pixel macroblocks: 120 gives 1920.
    std::uint32_t widthMbs = 120;
    // Map units are one macroblock row when frameMbsOnly and two rows otherwise, so 68 gives 1088
    // lines progressive.
    std::uint32_t heightUnits = 68;
    std::uint32_t cropBottom = 4;  // in 2-line units: 1088 - 8 = 1080
    bool frameMbsOnly = true;
    std::uint32_t sarIdc = 1;
    // Two ticks a frame: 2 × 1001 / 48000 s is 41,708,333 ns, the frame duration the tests expect.
    std::uint32_t unitsInTick = 1001;  // 24000/1001 frames a second
    std::uint32_t timeScale = 48000;
};

Bytes sequenceSet(const SequenceFields& f) {
    BitWriter w;
    w.putBits(8, 100);  // High
    w.putBits(8, 0);
    w.putBits(8, 41);
    putUnsignedCode(w, 0);  // id
    putUnsignedCode(w, 1);  // 4:2:0
    putUnsignedCode(w, 0);
    putUnsignedCode(w, 0);
    w.putBits(2, 0);        // no bypass, no scaling matrices
    putUnsignedCode(w, 0);  // log2_max_frame_num_minus4
    putUnsignedCode(w, 2);  // pic_order_cnt_type
    putUnsignedCode(w, 4);  // max_num_ref_frames
    w.putBits(1, 0);
    putUnsignedCode(w, f.widthMbs - 1);
    putUnsignedCode(w, f.heightUnits - 1);
    w.putBit(f.frameMbsOnly);
    if (!f.frameMbsOnly) {
        // mb_adaptive_frame_field_flag, present only when fields are allowed.
        w.putBits(1, 0);
    }
    w.putBits(1, 1);  // direct_8x8_inference_flag
    w.putBits(1, 1);  // frame_cropping_flag
    // Left, right and top crops are 0; only the bottom is cropped.
    putUnsignedCode(w, 0);
    putUnsignedCode(w, 0);
    putUnsignedCode(w, 0);
    putUnsignedCode(w, f.cropBottom);
    w.putBits(1, 1);  // vui_parameters_present_flag
    w.putBits(1, 1);
    // sarIdc 1 is a square sample, for which the track gets no display width.
    w.putBits(8, f.sarIdc);
    w.putBits(3, 0);  // no overscan, signal type, chroma location
    w.putBits(1, 1);  // timing_info_present_flag
    w.putBits(32, f.unitsInTick);
    w.putBits(32, f.timeScale);
    w.putBits(1, 1);  // fixed_frame_rate_flag
    w.putBits(5, 0);  // no HRD, pic_struct, restrictions
    return nal(0x67, w);
}

Bytes pictureSet(std::uint32_t id = 0) {
    BitWriter w;
    putUnsignedCode(w, id);
    putUnsignedCode(w, 0);  // its sequence set
    w.putBits(3, 0);        // CAVLC, no bottom field pic order, one slice group
    putUnsignedCode(w, 0);
    putUnsignedCode(w, 0);
    w.putBits(3, 0);
    w.putBits(4, 0);
    return nal(0x68, w);
}

// Given in order: {type, idr, firstMb, frameNum, bottomField, pictureSet, fill}.
struct SliceFields {
    std::uint32_t type = 7;  // I, all slices alike
    bool idr = false;
    std::uint32_t firstMb = 0;
    std::uint32_t frameNum = 0;
    std::optional<bool> bottomField;  // set: a field
    std::uint32_t pictureSet = 0;
    std::uint8_t fill = 0x5A;
};

Bytes slice(const SliceFields& f) {
    BitWriter w;
    putUnsignedCode(w, f.firstMb);
    putUnsignedCode(w, f.type);
    putUnsignedCode(w, f.pictureSet);
    // Four bits because log2_max_frame_num_minus4 is 0 in sequenceSet.
    w.putBits(4, f.frameNum);
    // field_pic_flag then bottom_field_flag, written only for a field.
    if (f.bottomField) {
        w.putBits(1, 1);
        w.putBit(*f.bottomField);
    }
    w.putBits(8, f.fill);
    // IDR slices get unit type 5; slice types where type % 5 is 1, the B types, get nal_ref_idc 0
    // and all others nal_ref_idc 1.
    Bytes out = nal(f.idr ? 0x65 : (f.type % 5 == 1 ? 0x01 : 0x21), w);
    // Twenty fill bytes after the stop bit give the slice a body; they are not escaped, so a fill
    // of 00 could form a start code.
    out.insert(out.end(), 20, f.fill);
    return out;
}

const Bytes kSei = {0x06, 0x05, 0x01, 0x77, 0x80};

Bytes annexB(const std::vector<Bytes>& nals, bool longCodes = false) {
    Bytes out;
    for (const Bytes& unit : nals) {
        // longCodes adds a leading zero, giving four-byte start codes.
        if (longCodes) {
            out.push_back(0);
        }
        out.insert(out.end(), {0x00, 0x00, 0x01});
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

Bytes delimiter(std::uint8_t type) {
    // The picture type goes in the top three bits, followed by the stop bit.
    return {0x09, static_cast<std::uint8_t>(type << 5 | 0x10)};
}

Bytes lengthPrefixed(const std::vector<Bytes>& nals) {
    Bytes out;
    for (const Bytes& unit : nals) {
        // Four-byte big-endian sizes whose two high bytes are always 0, so each unit must stay
        // under 65536 bytes.
        out.insert(out.end(), {0, 0, static_cast<std::uint8_t>(unit.size() >> 8),
                               static_cast<std::uint8_t>(unit.size())});
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

constexpr std::uint32_t kP = 5;
constexpr std::uint32_t kB = 6;

// I P B B as an EVO carries them: each access unit behind a delimiter.
struct Stream {
    std::vector<Bytes> units;   // Annex B, per access unit
    std::vector<Bytes> frames;  // what each block holds
    std::vector<std::uint32_t> ptsTicks;
    std::vector<bool> keys;
};

Stream sampleStream() {
    const Bytes sps = sequenceSet({});
    const Bytes pps = pictureSet();
    // The third picture is two slices of one picture: 4080 is half of 120 × 68 macroblocks and
    // both share frame_num 2.
    const std::vector<std::vector<Bytes>> pictures = {
        {sps, pps, kSei, slice({7, true, 0, 0, std::nullopt, 0, 0x11})},
        {slice({kP, false, 0, 1, std::nullopt, 0, 0x22})},
        {slice({kB, false, 0, 2, std::nullopt, 0, 0x33}),
         slice({kB, false, 4080, 2, std::nullopt, 0, 0x34})},
        {slice({kB, false, 0, 2, std::nullopt, 0, 0x44})},
    };
    // Display places for decode order I P B B: pts is 90000 plus 3754 ticks, about one frame, per
    // place, so P is stamped after both B pictures.
    const std::uint32_t shown[] = {0, 3, 1, 2};
    Stream stream;
    for (std::size_t n = 0; n < pictures.size(); ++n) {
        // Delimiters stay out of the blocks, which hold only the picture's own units; only the
        // first access unit, the one with the sets, uses four-byte start codes.
        std::vector<Bytes> nals = {delimiter(n == 0 ? 0 : 2)};
        nals.insert(nals.end(), pictures[n].begin(), pictures[n].end());
        stream.units.push_back(annexB(nals, n == 0));
        stream.frames.push_back(lengthPrefixed(pictures[n]));
        stream.ptsTicks.push_back(90000 + 3754 * shown[n]);
        stream.keys.push_back(n == 0);
    }
    return stream;
}

test::VideoOutput run(const std::vector<test::VideoPacket>& packets, std::size_t pieceSize) {
    test::VideoOutput output;
    H264Framer framer(test::keepFrames(output), test::keepWarnings(output));
    test::feed(framer, packets, pieceSize);
    return output;
}

TEST(H264Framer, CutsAccessUnitsIntoLengthPrefixedFramesAtTheirPts) {
    const Stream stream = sampleStream();
    std::vector<test::VideoPacket> packets;
    for (std::size_t n = 0; n < stream.units.size(); ++n) {
        packets.push_back({stream.ptsTicks[n], stream.units[n]});
    }
    // Pieces of 1 byte split every start code across calls.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{6}, std::size_t{4096}}) {
        SCOPED_TRACE(piece);
        const auto output = run(packets, piece);
        ASSERT_EQ(output.frames.size(), stream.frames.size());
        for (std::size_t n = 0; n < stream.frames.size(); ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(output.frames[n].bytes, stream.frames[n]);
            // Times come from each packet's pts, so B frames come out earlier in time than the P
            // before them.
            EXPECT_EQ(output.frames[n].timeNs, test::ticksInNs(stream.ptsTicks[n]));
            EXPECT_EQ(output.frames[n].keyFrame, stream.keys[n]);
        }
        EXPECT_TRUE(output.warnings.empty());
    }
}

TEST(H264Framer, UnitsWithoutPtsFollowByTheFrameDuration) {
    const Stream stream = sampleStream();
    // Several access units in one packet, one across several; the first
    // packet starts with the first unit's second byte of its start code.
    const auto packets = test::cutIntoPackets(test::joined(stream.units), 23, 90000);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{4096}}) {
        const auto output = run(packets, piece);
        ASSERT_EQ(output.frames.size(), stream.frames.size());
        for (std::size_t n = 0; n < stream.frames.size(); ++n) {
            EXPECT_EQ(output.frames[n].bytes, stream.frames[n]);
            // With no stamp after the first, each frame follows the one before by the sequence
            // set's frame duration, in decode order.
            EXPECT_EQ(output.frames[n].timeNs,
                      test::ticksInNs(90000) + 41'708'333 * static_cast<std::int64_t>(n));
        }
    }
}

TEST(H264Framer, FindsPicturesWithoutDelimitersAndDropsWhatMkvmergeDrops) {
    const Bytes sps = sequenceSet({});
    const Bytes pps = pictureSet();
    const Bytes first = slice({7, true, 0, 0, std::nullopt, 0, 0x5A});
    const Bytes second = slice({kP, false, 0, 1, std::nullopt, 0, 0x5A});
    const Bytes third =
        slice({2, false, 0, 2, std::nullopt, 0, 0x5A});  // I, not IDR: a key frame as well
    const Bytes filler = {0x0C, 0xFF, 0xFF, 0x80};
    const Bytes endOfSequence = {0x0A};
    // No delimiters: pictures are told apart by their slices. The filler, the end of sequence and
    // the last unit end up in no block.
    const Bytes stream =
        annexB({sps, pps, first, filler, second, third, endOfSequence, {0x0B}}, true);
    const auto output = run({{0, stream}}, 5);
    ASSERT_EQ(output.frames.size(), 3u);
    EXPECT_EQ(output.frames[0].bytes, lengthPrefixed({sps, pps, first}));
    EXPECT_EQ(output.frames[1].bytes, lengthPrefixed({second}));
    EXPECT_EQ(output.frames[2].bytes, lengthPrefixed({third}));
    EXPECT_TRUE(output.frames[0].keyFrame);
    EXPECT_FALSE(output.frames[1].keyFrame);
    EXPECT_TRUE(output.frames[2].keyFrame);
}

TEST(H264Framer, DescribesTheTrackWithTheAvcConfigurationRecord) {
    struct Case {
        SequenceFields fields;
        std::uint32_t width, height;
        std::optional<std::uint32_t> displayWidth;
        std::int64_t frameNs;
    };
    // 90 macroblocks give 1440 pixels, the sample aspect ratio widens the display to 1920, and 2 /
    // 50 s gives 40 ms frames; the interlaced case has 15 × 2 rows × 16 = 480 lines.
    const Case cases[] = {
        {{}, 1920, 1080, std::nullopt, 41'708'333},
        {{90, 68, 4, true, 14, 1, 50}, 1440, 1080, 1920, 40'000'000},
        // Interlaced: map units of two macroblock rows, cropping in 4 lines.
        {{45, 15, 0, false, 5, 1001, 48000}, 720, 480, 873, 41'708'333},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const Bytes sps = sequenceSet(c.fields);
        const Bytes pps = pictureSet();
        test::VideoOutput output;
        H264Framer framer(test::keepFrames(output), test::keepWarnings(output));
        // track() is empty before anything is fed.
        EXPECT_FALSE(framer.track());
        test::feed(framer, {{0, annexB({sps, pps, slice({7, true, 0, 0, std::nullopt, 0, 0x5A})})}},
                   64);
        const auto track = framer.track();
        ASSERT_TRUE(track) << ::testing::PrintToString(output.warnings);
        EXPECT_EQ(track->codecId, "V_MPEG4/ISO/AVC");
        // The AVC configuration record: version 1, profile, compatibility and level as written in
        // sequenceSet, 0xFF for four-byte lengths, 0xE1 for one sequence set, then each set behind
        // a 16-bit size and without start codes.
        Bytes record = {1, 100, 0, 41, 0xFF, 0xE1, 0, static_cast<std::uint8_t>(sps.size())};
        record.insert(record.end(), sps.begin(), sps.end());
        record.insert(record.end(), {1, 0, static_cast<std::uint8_t>(pps.size())});
        record.insert(record.end(), pps.begin(), pps.end());
        EXPECT_EQ(track->codecPrivate, record);
        EXPECT_EQ(track->video->pixelWidth, c.width);
        EXPECT_EQ(track->video->pixelHeight, c.height);
        EXPECT_EQ(track->video->displayWidth, c.displayWidth);
        EXPECT_EQ(track->defaultDurationNs, c.frameNs);
    }
}

TEST(H264Framer, PutsBothFieldsOfAFrameInOneBlock) {
    // Interlaced: 34 map units of two macroblock rows give 1088 lines, and 2 crop units of 4 lines
    // bring them to 1080.
    const Bytes sps = sequenceSet({120, 34, 2, false, 1, 1001, 48000});
    const Bytes pps = pictureSet();
    const Bytes top = slice({7, true, 0, 0, false, 0, 0x11});
    const Bytes bottom = slice({kP, false, 0, 0, true, 0, 0x22});
    const Bytes next = slice({kP, false, 0, 1, false, 0, 0x33});
    // The top field is IDR and the bottom a P field with the same frame_num 0, so both form one
    // block at the first packet's pts; the 4504 stamp of the bottom field is not used.
    const auto output = run({{3003, annexB({delimiter(0), sps, pps, top})},
                             {4504, annexB({delimiter(1), bottom})},
                             {6006, annexB({delimiter(1), next})}},
                            9);
    ASSERT_EQ(output.frames.size(), 2u);
    EXPECT_EQ(output.frames[0].bytes, lengthPrefixed({sps, pps, top, bottom}));
    EXPECT_EQ(output.frames[0].timeNs, test::ticksInNs(3003));
    EXPECT_TRUE(output.frames[0].keyFrame);
    // A field without its pair goes alone.
    EXPECT_EQ(output.frames[1].bytes, lengthPrefixed({next}));
    EXPECT_EQ(output.frames[1].timeNs, test::ticksInNs(6006));
}

TEST(H264Framer, SkipsDamageAndKeepsTheOtherPicturesInTime) {
    const Stream stream = sampleStream();
    std::vector<test::VideoPacket> packets = {
        // The stream starts inside an access unit: slices before any set.
        {100, annexB({slice({kP, false, 20, 0, std::nullopt, 0, 0x5A}),
                      slice({kP, false, 40, 0, std::nullopt, 0, 0x5A})})}};
    for (std::size_t n = 0; n < stream.units.size(); ++n) {
        packets.push_back({stream.ptsTicks[n], stream.units[n]});
        if (n == 1) {
            // A picture of a picture set no stream sent.
            packets.push_back(
                {1, annexB({delimiter(1), slice({kP, false, 0, 0, std::nullopt, 7, 0x5A})})});
        }
    }
    // The leading slices and the picture of the unknown set are dropped, the good pictures keep
    // their own pts, and two warnings are given in all.
    const auto output = run(packets, 11);
    ASSERT_EQ(output.frames.size(), stream.frames.size());
    for (std::size_t n = 0; n < stream.frames.size(); ++n) {
        EXPECT_EQ(output.frames[n].bytes, stream.frames[n]);
        EXPECT_EQ(output.frames[n].timeNs, test::ticksInNs(stream.ptsTicks[n]));
    }
    EXPECT_EQ(output.warnings.size(), 2u) << ::testing::PrintToString(output.warnings);
}

TEST(H264Framer, SurvivesDamageAnywhere) {
    const Stream stream = sampleStream();
    const Bytes whole = test::joined(stream.units);
    std::size_t frames = 0;
    // Packet sizes from 1 to 97 and piece sizes from 1 to 13 vary with the seed.
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        const auto output = run(
            test::cutIntoPackets(test::damaged(whole, seed), 1 + seed % 97, 90000), 1 + seed % 13);
        // A damaged byte may make a start code of its own, and so one more
        // picture; never more than that.
        EXPECT_LE(output.frames.size(), stream.frames.size() + 8);
        for (const auto& frame : output.frames) {
            // Whole length-prefixed NAL units.
            std::size_t at = 0;
            // Walks the four-byte sizes, reading only their low two bytes as lengthPrefixed writes
            // them; a frame of whole units ends exactly at its last byte.
            while (at + 4 <= frame.bytes.size()) {
                at += 4 + (std::size_t{frame.bytes[at + 2]} << 8 | frame.bytes[at + 3]);
            }
            EXPECT_EQ(at, frame.bytes.size());
        }
        // Summed over all seeds; the check after the loop wants more than 300 × 4 / 3 = 400
        // frames.
        frames += output.frames.size();
        // Equal counts mean no warning text came twice.
        std::set<std::string> kinds(output.warnings.begin(), output.warnings.end());
        EXPECT_EQ(kinds.size(), output.warnings.size()) << "a warning repeated";
    }
    // Most damage leaves most frames whole.
    EXPECT_GT(frames, 300 * stream.frames.size() / 3);
}

}  // namespace
}  // namespace tarnwick::framing
