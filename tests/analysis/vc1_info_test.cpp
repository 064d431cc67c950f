/*
 * Tests VC1info, which scans a byte range for VC-1 start codes and turns the first sequence header
 * it meets into report lines. Each test builds a payload from the sample builders (sequence
 * header, entry point, frames), runs it through analyse and compares the result with
 * kDefaultReport, the report of the default header, cut or patched where a field differs. The
 * first tests pin the builders themselves: bit layout, emulation prevention and the bit writer's
 * range checks. All later expectations rest on those bytes. The later tests cover field decoding,
 * counting frames before the header, the PTS line, headers cut short, range clipping, the scan
 * window's start state, the decimal separator and an optional cross-check with ffprobe.
 */
#include "analysis/vc1_info.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/bit_writer.h"
#include "sample/command.h"
#include "sample/evo_builder.h"
#include "sample/vc1_headers.h"

namespace tarnwick {
namespace {

using sample::Bytes;
using sample::Vc1SequenceFields;
using sample::operator+;
using sample::operator+=;
using Lines = std::vector<std::string>;

// kPtsLine is the line expected for kPts: the value in hex, zero-padded to sixteen digits.
constexpr std::uint32_t kPts = 0x0001A2B3;
constexpr std::uint32_t kDts = 0xDEADBEEF;  // never shown
const std::string kPtsLine = "   First Video PTS = 000000000001A2B3";

// Coded picture data without a start code in it.
Bytes picture() {
    return {0xC0, 0x12, 0x34, 0x56, 0x78, 0x9A};
}

Bytes frame() {
    // The tests treat this as the frame start code 00 00 01 0D followed by picture();
    // ScanStartsWithAnEmptyWindow rebuilds it that way without its two zeros.
    return sample::vc1Frame(picture());
}

// What a first packet of a stream usually holds: a sequence header, an entry
// point and two frames.
Bytes firstPacket(const Vc1SequenceFields& fields = {}) {
    // With default fields this yields exactly kDefaultReport plus kPtsLine. The second frame after
    // the header is what brings the PTS line; see FramesBeforeTheHeaderAndTheFirstVideoPts.
    return sample::vc1SequenceHeader(fields) + sample::vc1EntryPoint({}) + frame() + frame();
}

// Forwards the range and PTS to VC1info with dts fixed to kDts, and keeps only the produced lines.
Lines analyse(const Bytes& buffer, std::int32_t offset, std::int32_t length,
              std::uint32_t pts = kPts) {
    return VC1info({.buffer = buffer, .offset = offset, .length = length, .pts = pts, .dts = kDts})
        .lines;
}

// Reads the whole payload: offset 0, length equal to its size.
Lines analyse(const Bytes& payload, std::uint32_t pts = kPts) {
    return analyse(payload, 0, static_cast<std::int32_t>(payload.size()), pts);
}

// The report of the default sequence header: 1920x1080, 3:2 pulldown,
// square samples, 24000/1001.
const Lines kDefaultReport = {
    "   Sequence Header found",
    "   0 frames before first I-frame",
    "   Advanced Profile",
    "   Level = 3",
    "   Chroma Format = 4:2:0",
    "   Size = 1920x1080",
    "   Pulldown = 1",
    "   Interlace = 0",
    "   Display Horizontal size = 1920",
    "   Display Vertical size = 1080",
    "   Aspect ratio = 1:1 (square samples)",
    "   Frame Rate = 23.976023976024 (24000/1001)",
};
// Indices into kDefaultReport. firstLines(kDefaultReport, kAspectLine) is the ten lines that come
// before the aspect line.
constexpr std::size_t kAspectLine = 10;
constexpr std::size_t kFrameRateLine = 11;

// count must be at most lines.size(); every caller passes an index within kDefaultReport.
Lines firstLines(const Lines& lines, std::size_t count) {
    return Lines(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(count));
}

// Takes the left operand by value, so the caller's vector is left untouched and the joined copy is
// returned.
Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Every later expectation assumes these exact bytes, so this test pins the builder's default
// layout.
TEST(Vc1Headers, DefaultHeadersHaveTheAdvancedProfileFieldLayout) {
    // Worked out bit by bit: DB = PROFILE 3, LEVEL 3, COLORDIFF_FORMAT 1, first
    // FRMRTQ_POSTPROC bit; 3B F2 1B = 959 and 539; 8A = PULLDOWN, RESERVED,
    // DISPLAY_EXT; ... F1 = end of 1079, ASPECT_RATIO_FLAG, ASPECT_RATIO 1;
    // 80 4A = FRAMERATE_FLAG, NR 1, DR 2, COLOR_FORMAT_FLAG; 02 02 02 = BT.709
    // and HRD_PARAM_FLAG 0; 80 = flushing bits.
    EXPECT_EQ(sample::vc1SequenceHeader({}),
              (Bytes{0x00, 0x00, 0x01, 0x0F, 0xDB, 0xFE, 0x3B, 0xF2, 0x1B, 0x8A,
                     0x3B, 0xF8, 0x86, 0xF1, 0x80, 0x4A, 0x02, 0x02, 0x02, 0x80}));
    // CLOSED_ENTRY, REFDIST_FLAG, LOOPFILTER, VSTRANSFORM; flushing bits.
    EXPECT_EQ(sample::vc1EntryPoint({}), (Bytes{0x00, 0x00, 0x01, 0x0E, 0x58, 0x40, 0x80}));
}

TEST(Vc1Headers, UnitsCarryEmulationPreventionBytes) {
    // An 03 is inserted after each 00 00 that is followed by a byte of 03 or less. The payload 00
    // 00 01 becomes 00 00 03 01. After the inserted 03 the zero count starts again, so 00 00 00 00
    // 04 becomes 00 00 03 00 00 04.
    EXPECT_EQ(sample::vc1Unit(0x0D, {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x04}),
              (Bytes{0x00, 0x00, 0x01, 0x0D, 0x00, 0x00, 0x03, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00,
                     0x04}));
}

// putBits(count, value): 7 fits in 3 bits (111), but 8 needs 4 bits and is refused. The refused
// write adds no bits, because 5 zero bits then complete the byte as 11100000 = E0.
TEST(Vc1Headers, BitWriterRefusesValuesWiderThanTheirField) {
    BitWriter w;
    w.putBits(3, 7);
    EXPECT_THROW(w.putBits(3, 8), std::invalid_argument);
    w.putBits(5, 0);
    EXPECT_EQ(w.bytes(), Bytes{0xE0});
    Vc1SequenceFields tooWide;
    tooWide.maxCodedWidth = 4096;
    // 4096 does not fit the header's coded width field, so the builder refuses it rather than
    // writing truncated bits.
    EXPECT_THROW(sample::vc1SequenceHeader(tooWide), std::invalid_argument);
}

TEST(VC1info, FirstPacketGivesTheWholeSequenceHeaderReport) {
    EXPECT_EQ(analyse(firstPacket()), kDefaultReport + Lines{kPtsLine});
}

TEST(VC1info, NothingToReportWithoutASequenceHeader) {
    EXPECT_TRUE(analyse(Bytes{}).empty());
    EXPECT_TRUE(analyse(firstPacket(), 0, 0).empty());
    EXPECT_TRUE(analyse(firstPacket(), 0, -1).empty());
    EXPECT_TRUE(analyse(frame() + frame() + frame()).empty());
    EXPECT_TRUE(analyse(sample::counting(4096)).empty());
    // An H.264 access unit delimiter and parameter set are not VC-1 units.
    EXPECT_TRUE(
        analyse(Bytes{0x00, 0x00, 0x00, 0x01, 0x09, 0x10, 0x00, 0x00, 0x01, 0x67, 0x64, 0x00, 0x29})
            .empty());
}

TEST(VC1info, ProfileLevelAndChromaFormat) {
    struct Case {
        std::uint32_t profile, level, colordiff;
        Lines lines;
    };
    const Case cases[] = {
        {3, 0, 1, {"   Advanced Profile", "   Level = 0", "   Chroma Format = 4:2:0"}},
        {3, 4, 1, {"   Advanced Profile", "   Level = 4", "   Chroma Format = 4:2:0"}},
        {3, 5, 1, {"   Advanced Profile", "   Level = Reserved", "   Chroma Format = 4:2:0"}},
        {3, 7, 1, {"   Advanced Profile", "   Level = Reserved", "   Chroma Format = 4:2:0"}},
        {2, 1, 1, {"   Reserved Profile", "   Level = 1", "   Chroma Format = 4:2:0"}},
        {0, 2, 1, {"   Reserved Profile", "   Level = 2", "   Chroma Format = 4:2:0"}},
        {3, 3, 0, {"   Advanced Profile", "   Level = 3", "   Chroma Format = Reserved"}},
        {3, 3, 2, {"   Advanced Profile", "   Level = 3", "   Chroma Format = Reserved"}},
        {3, 3, 3, {"   Advanced Profile", "   Level = 3", "   Chroma Format = Reserved"}},
    };
    for (const Case& c : cases) {
        Vc1SequenceFields fields;
        fields.profile = c.profile;
        fields.level = c.level;
        fields.colordiffFormat = c.colordiff;
        const Lines lines = analyse(firstPacket(fields));
        ASSERT_EQ(lines.size(), kDefaultReport.size() + 1);
        // lines[2..4] are profile, level and chroma format, in that order.
        EXPECT_EQ(Lines(lines.begin() + 2, lines.begin() + 5), c.lines)
            << c.profile << " " << c.level << " " << c.colordiff;
    }
}

// Coded sizes are stored as half the size minus one: 359 gives (359 + 1) * 2 = 720, and 287 gives
// 576. Display sizes are stored minus one, so 0x3FFF gives 16384 and 0 gives 1.
TEST(VC1info, CodedAndDisplaySizesAndFlags) {
    Vc1SequenceFields fields;
    fields.maxCodedWidth = 359;   // 720
    fields.maxCodedHeight = 287;  // 576
    fields.pulldown = false;
    fields.interlace = true;
    fields.dispHorizSize = 0x3FFF;  // the widest the field holds
    fields.dispVertSize = 0;
    const Lines lines = analyse(firstPacket(fields));
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(Lines(lines.begin() + 5, lines.begin() + 10),
              (Lines{"   Size = 720x576", "   Pulldown = 0", "   Interlace = 1",
                     "   Display Horizontal size = 16384", "   Display Vertical size = 1"}));
}

TEST(VC1info, AspectRatioTexts) {
    const char* texts[16] = {
        "unspecified",
        "1:1 (square samples)",
        "12:11 (704x576 4:3)",
        "10:11 (704x480 4:3)",
        "16:11 (704x576 16:9)",
        "40:33 (704x480 16:9)",
        "24:11 (352x576 4:3)",
        "20:11 (352x480 4:3)",
        "32:11 (352x576 16:9)",
        "80:33 (352x480 16:9)",
        "18:11 (48$576 4:3)",
        "15:11 (48$480 4:3)",
        "64:33 (528x576 16:9)",
        "160:99 (528x480 16:9)",
        "Reserved",
        "",
    };
    // Each 4-bit ASPECT_RATIO value is checked. Only 15 changes the number of lines, because its
    // explicit sizes are read where the frame rate would be.
    for (std::uint32_t ratio = 0; ratio < 16; ++ratio) {
        Vc1SequenceFields fields;
        fields.aspectRatio = ratio;
        // Written only for ratio 15, where they take the place of the frame
        // rate fields: bits that would read as FRAMERATE_FLAG and FRAMERATEIND.
        fields.aspectHorizSize = 0xE0;
        fields.aspectVertSize = 0x80;
        Lines expected = firstLines(kDefaultReport, kAspectLine);
        expected.push_back(std::string("   Aspect ratio = ") + texts[ratio]);
        // Explicit aspect sizes stand between the ratio and the frame rate,
        // which is then not read.
        if (ratio != 15) {
            expected.push_back(kDefaultReport[kFrameRateLine]);
        }
        expected.push_back(kPtsLine);
        EXPECT_EQ(analyse(firstPacket(fields)), expected) << "ASPECT_RATIO " << ratio;
    }
}

// Without FRAMERATEIND the rate is NR's thousands over DR's 1000 or 1001. NR 1 to 7 stand for 24,
// 25, 30, 50, 60, 48 and 72 thousand; NR 0 is forbidden and 8 or more is reserved, giving
// numerator 0. DR 0 is forbidden and 3 or more is reserved, giving denominator 0 and rate 0. When
// both are bad, two warning lines appear. The expected decimals have 15 significant digits with
// trailing zeros dropped: 30000/1001 = 29.9700299700300 is shown as 29.97002997003.
TEST(VC1info, FrameRates) {
    struct Case {
        bool ind;
        std::uint32_t nr, dr, exp;
        Lines lines;
    };
    const Case cases[] = {
        {false, 1, 1, 0, {"   Frame Rate = 24 (24000/1000)"}},
        {false, 1, 2, 0, {"   Frame Rate = 23.976023976024 (24000/1001)"}},
        {false, 2, 1, 0, {"   Frame Rate = 25 (25000/1000)"}},
        {false, 3, 2, 0, {"   Frame Rate = 29.97002997003 (30000/1001)"}},
        {false, 4, 1, 0, {"   Frame Rate = 50 (50000/1000)"}},
        {false, 5, 2, 0, {"   Frame Rate = 59.9400599400599 (60000/1001)"}},
        {false, 6, 2, 0, {"   Frame Rate = 47.952047952048 (48000/1001)"}},
        {false, 7, 2, 0, {"   Frame Rate = 71.9280719280719 (72000/1001)"}},
        {false, 0, 1, 0, {"   Forbidden Frame Rate!", "   Frame Rate = 0 (0/1000)"}},
        {false, 8, 1, 0, {"   Reserved Frame Rate!", "   Frame Rate = 0 (0/1000)"}},
        {false, 9, 2, 0, {"   Reserved Frame Rate!", "   Frame Rate = 0 (0/1001)"}},
        {false, 255, 2, 0, {"   Reserved Frame Rate!", "   Frame Rate = 0 (0/1001)"}},
        // No valid denominator: no rate can be computed, so 0 stands for it.
        {false, 1, 0, 0, {"   Forbidden Frame Rate!", "   Frame Rate = 0 (24000/0)"}},
        {false, 2, 3, 0, {"   Reserved Frame Rate!", "   Frame Rate = 0 (25000/0)"}},
        {false, 7, 15, 0, {"   Reserved Frame Rate!", "   Frame Rate = 0 (72000/0)"}},
        {false,
         0,
         0,
         0,
         {"   Forbidden Frame Rate!", "   Forbidden Frame Rate!", "   Frame Rate = 0 (0/0)"}},
        {false,
         8,
         3,
         0,
         {"   Reserved Frame Rate!", "   Reserved Frame Rate!", "   Frame Rate = 0 (0/0)"}},
        // FRAMERATEEXP: (value + 1) / 32, written without a blank.
        {true, 0, 0, 767, {"   Frame Rate =24"}},
        {true, 0, 0, 749, {"   Frame Rate =23.4375"}},
        {true, 0, 0, 1599, {"   Frame Rate =50"}},
        {true, 0, 0, 0, {"   Frame Rate =0.03125"}},
        {true, 0, 0, 65535, {"   Frame Rate =2048"}},
    };
    for (const Case& c : cases) {
        Vc1SequenceFields fields;
        // With FRAMERATEIND set, only FRAMERATEEXP counts: 749 gives 750 / 32 = 23.4375, 65535
        // gives 65536 / 32 = 2048, and 0 gives 1/32 = 0.03125.
        fields.framerateInd = c.ind;
        fields.framerateNr = c.nr;
        fields.framerateDr = c.dr;
        fields.framerateExp = c.exp;
        // The rate lines replace the report from the frame rate line onward, and the PTS line
        // follows them.
        const Lines expected =
            firstLines(kDefaultReport, kFrameRateLine) + c.lines + Lines{kPtsLine};
        EXPECT_EQ(analyse(firstPacket(fields)), expected)
            << "IND " << c.ind << " NR " << c.nr << " DR " << c.dr << " EXP " << c.exp;
    }
}

// The separator replaces the decimal point in both rate formats; the fraction in brackets is
// unchanged.
TEST(VC1info, FrameRateUsesTheHostsDecimalSeparator) {
    Vc1SequenceFields exponent;
    exponent.framerateInd = true;
    exponent.framerateExp = 749;
    for (const auto& [fields, line] :
         {std::pair{Vc1SequenceFields{}, "   Frame Rate = 23,976023976024 (24000/1001)"},
          std::pair{exponent, "   Frame Rate =23,4375"}}) {
        const Bytes payload = firstPacket(fields);
        const Lines lines = VC1info({.buffer = payload,
                                     .length = static_cast<std::int32_t>(payload.size()),
                                     .pts = kPts,
                                     .dts = kDts,
                                     .decimalSeparator = ','})
                                .lines;
        ASSERT_EQ(lines.size(), kDefaultReport.size() + 1);
        EXPECT_EQ(lines[kFrameRateLine], line);
    }
}

// The frames line counts the frames that come before the header. The PTS line needs a second frame
// after the header that has at least four bytes after its start code.
TEST(VC1info, FramesBeforeTheHeaderAndTheFirstVideoPts) {
    const Bytes header = sample::vc1SequenceHeader({}) + sample::vc1EntryPoint({});
    // The frame start code plus the first four bytes of picture(): the shortest second frame that
    // still gives the PTS line. Dropping its last byte loses the line.
    const Bytes fourBytes = {0x00, 0x00, 0x01, 0x0D, 0xC0, 0x12, 0x34, 0x56};
    struct Case {
        const char* name;
        Bytes payload;
        std::string framesLine;
        bool ptsLine;
    };
    const Case cases[] = {
        {"two frames first", frame() + frame() + header + frame() + frame(),
         "   2 frames before first I-frame", true},
        {"one frame after", header + frame(), "   0 frames before first I-frame", false},
        // The frames before the header do not count towards the PTS line.
        {"frames around", frame() + header + frame(), "   1 frames before first I-frame", false},
        {"second frame cut short", header + frame() + Bytes(fourBytes.begin(), fourBytes.end() - 1),
         "   0 frames before first I-frame", false},
        {"second frame of four bytes", header + frame() + fourBytes,
         "   0 frames before first I-frame", true},
    };
    for (const Case& c : cases) {
        Lines expected = kDefaultReport;
        expected[1] = c.framesLine;
        if (c.ptsLine) {
            expected.push_back(kPtsLine);
        }
        EXPECT_EQ(analyse(c.payload), expected) << c.name;
    }
}

// The PTS is written as sixteen zero-padded upper-case hex digits: 0xFEDCBA98 gets eight leading
// zeros, and 0 gets sixteen zeros.
TEST(VC1info, PtsIsShownWithSixteenDigits) {
    const Lines lines = analyse(firstPacket(), 0xFEDCBA98);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "   First Video PTS = 00000000FEDCBA98");
    EXPECT_EQ(analyse(firstPacket(), 0).back(), "   First Video PTS = 0000000000000000");
}

// The header is read at every length from empty to whole. The report grows in steps as each
// field's last byte comes into range, and no PTS line ever appears because there are no frames.
TEST(VC1info, HeaderCutByTheEndOfThePayload) {
    const Bytes header = sample::vc1SequenceHeader({});
    // Lines logged once the header byte of this number has been read (byte 0
    // is the last byte of the start code).
    const std::map<int, std::size_t> linesFromByte = {
        {0, 2}, {1, 5}, {5, 6}, {6, 8}, {8, 9}, {10, 11}, {13, 12},
    };
    for (int length = 0; length <= static_cast<int>(header.size()); ++length) {
        // A length of 4 reaches the 0F of the start code, so headerByte is 0. Lengths below 4 give
        // a negative index and no lines.
        const int headerByte = length - 4;
        std::size_t count = 0;
        // The map iterates in ascending key order, so count ends at the largest threshold reached.
        // For example, length 10 gives headerByte 6 and 8 lines, which run through Interlace.
        for (const auto& [byte, lines] : linesFromByte) {
            if (headerByte >= byte) {
                count = lines;
            }
        }
        EXPECT_EQ(analyse(header, 0, length), firstLines(kDefaultReport, count))
            << "length " << length;
    }
}

TEST(VC1info, SecondSequenceHeaderIsReportedOnlyWhenTheFirstHadNoFrameRate) {
    const Lines secondReport =
        Lines{kDefaultReport[0]} + Lines(kDefaultReport.begin() + 2, kDefaultReport.end());
    Vc1SequenceFields noDisplayExt;
    noDisplayExt.displayExt = false;
    Vc1SequenceFields noAspectRatio;
    noAspectRatio.aspectRatioFlag = false;
    Vc1SequenceFields explicitAspect;
    explicitAspect.aspectRatio = 15;
    Vc1SequenceFields noFrameRate;
    noFrameRate.framerateFlag = false;
    Vc1SequenceFields otherRate;
    otherRate.framerateNr = 2;
    otherRate.framerateDr = 1;
    struct Case {
        const char* name;
        Vc1SequenceFields first;
        Lines firstReport;
        bool secondReported;
    };
    const Case cases[] = {
        {"frame rate read", otherRate,
         firstLines(kDefaultReport, kFrameRateLine) + Lines{"   Frame Rate = 25 (25000/1000)"},
         false},
        {"no display extension", noDisplayExt, firstLines(kDefaultReport, 8), true},
        {"no aspect ratio", noAspectRatio, firstLines(kDefaultReport, kAspectLine), true},
        {"explicit aspect ratio", explicitAspect,
         firstLines(kDefaultReport, kAspectLine) + Lines{"   Aspect ratio = "}, true},
        {"no frame rate", noFrameRate, firstLines(kDefaultReport, kFrameRateLine), true},
    };
    for (const Case& c : cases) {
        // One frame before the second header and one after it give the PTS line in every case,
        // which is why it is always appended.
        const Bytes payload = sample::vc1SequenceHeader(c.first) + sample::vc1EntryPoint({}) +
                              frame() + sample::vc1SequenceHeader({}) + sample::vc1EntryPoint({}) +
                              frame();
        Lines expected = c.firstReport;
        if (c.secondReported) {
            expected = expected + secondReport;
        }
        expected.push_back(kPtsLine);
        EXPECT_EQ(analyse(payload), expected) << c.name;
    }
}

TEST(VC1info, ScanStartsWithAnEmptyWindow) {
    // The window starts at zero, so the two bytes 01 0F at the start of a
    // payload read as a whole start code, and 01 0D as a frame.
    const Bytes header = sample::vc1SequenceHeader({});
    // Drops the two leading zeros, leaving 01 0F at the very start of the payload.
    const Bytes headerWithoutZeros(header.begin() + 2, header.end());
    EXPECT_EQ(analyse(headerWithoutZeros + frame() + frame()), kDefaultReport + Lines{kPtsLine});

    // Counted as one frame before the header, although its 00 00 is missing.
    const Bytes frameWithoutZeros = Bytes{0x01, 0x0D} + picture();
    Lines expected = kDefaultReport;
    expected[1] = "   1 frames before first I-frame";
    EXPECT_EQ(analyse(frameWithoutZeros + header), expected);

    // A lone 0F has no start code before it.
    EXPECT_TRUE(analyse(Bytes(header.begin() + 3, header.end())).empty());
}

TEST(VC1info, ReadsOnlyTheGivenRangeOfTheBuffer) {
    const Bytes packet = firstPacket();
    const auto packetLength = static_cast<std::int32_t>(packet.size());
    // A start code prefix just before the range and a frame just after it.
    const Bytes buffer = sample::filled(100, 0x55) + Bytes{0x00, 0x00, 0x01} + packet + frame() +
                         sample::vc1SequenceHeader({}) + sample::filled(50, 0xAA);
    // 100 filler bytes plus the three prefix bytes put the range exactly on the packet's first
    // byte.
    const std::int32_t offset = 103;
    EXPECT_EQ(analyse(buffer, offset, packetLength), kDefaultReport + Lines{kPtsLine});
    // Without its last frame the range has no PTS line, though the buffer
    // holds more frames after it.
    const std::int32_t lastFrame = static_cast<std::int32_t>(frame().size());
    // The frame just past the range's end is not read, so only one frame follows the header and
    // the PTS line is missing.
    EXPECT_EQ(analyse(buffer, offset, packetLength - lastFrame), kDefaultReport);
    // The bytes 00 00 01 before the range do not complete a start code with
    // the header's 0F.
    EXPECT_TRUE(analyse(buffer, offset + 3, packetLength - 3).empty());
}

// The range is clipped to the buffer. Overlong lengths read the whole packet. Offset -5 with
// length size + 8 ends at the buffer's end and so covers the three zeros and the packet. An offset
// at or past the end, or a range that ends before byte 0, reads nothing.
TEST(VC1info, RangeReachingPastTheBufferIsCutToIt) {
    const Bytes packet = firstPacket();
    const auto size = static_cast<std::int32_t>(packet.size());
    const Lines report = kDefaultReport + Lines{kPtsLine};
    EXPECT_EQ(analyse(packet, 0, size + 1000), report);
    EXPECT_EQ(analyse(packet, 0, INT32_MAX), report);
    EXPECT_EQ(analyse(Bytes(3, 0x00) + packet, -5, size + 8), report);
    EXPECT_TRUE(analyse(packet, size, 10).empty());
    EXPECT_TRUE(analyse(packet, INT32_MAX, INT32_MAX).empty());
    EXPECT_TRUE(analyse(packet, INT32_MIN, 100).empty());
}

// The rate in the frame rate line, as numerator and denominator.
std::pair<long, long> rateFraction(const std::string& line) {
    const auto open = line.find('(');
    const auto slash = line.find('/', open);
    return {std::stol(line.substr(open + 1, slash - open - 1)), std::stol(line.substr(slash + 1))};
}

// Streams made with the header builder, read by ffprobe and by VC1info: both
// must see the same profile, level, size, sample aspect ratio and frame rate.
TEST(VC1info, AgreesWithFfprobeOnBuiltStreams) {
    // The test is skipped rather than failed when ffprobe is not available.
    if (!sample::haveProgram("ffprobe")) {
        GTEST_SKIP() << "ffprobe is not installed: no peer to compare the VC-1 headers with";
    }
    struct Case {
        std::uint32_t level, width, height, aspectRatio, nr, dr;
    };
    const Case cases[] = {
        {3, 1920, 1080, 1, 1, 2},   // 1080p at 24000/1001
        {1, 720, 480, 3, 3, 2},     // NTSC 4:3
        {2, 720, 576, 4, 2, 1},     // PAL 16:9
        {3, 1280, 720, 1, 5, 1},    // 720p at 60
        {4, 1440, 1080, 13, 6, 2},  // anamorphic
    };
    sample::TempDir dir("vc1_ffprobe");
    int index = 0;
    for (const Case& c : cases) {
        Vc1SequenceFields fields;
        fields.level = c.level;
        // The header stores coded size as half minus one and display size as minus one: 1920
        // becomes 959 and 1919.
        fields.maxCodedWidth = c.width / 2 - 1;
        fields.maxCodedHeight = c.height / 2 - 1;
        fields.dispHorizSize = c.width - 1;
        fields.dispVertSize = c.height - 1;
        fields.aspectRatio = c.aspectRatio;
        fields.framerateNr = c.nr;
        fields.framerateDr = c.dr;
        fields.pulldown = false;  // with it, ffprobe shows 60 frames/s as r_frame_rate 120/1
        Bytes stream = firstPacket(fields);
        // Eight more frames make ten in all after the header.
        for (int i = 0; i < 8; ++i) {
            stream += frame();
        }
        const std::string path = dir.file("stream" + std::to_string(++index) + ".vc1");
        sample::writeFile(path, stream);
        // ffprobe prints one key=value line per entry without section wrappers; the loop below
        // collects them into seen.
        const auto probe = sample::runCommand(
            "ffprobe -v error -f vc1 -show_entries "
            "stream=profile,level,width,height,sample_aspect_ratio,r_frame_rate "
            "-of default=noprint_wrappers=1 " +
            sample::shellQuote(path));
        ASSERT_EQ(probe.status, 0) << path;
        std::map<std::string, std::string> seen;
        std::istringstream text(probe.output);
        for (std::string line; std::getline(text, line);) {
            const auto equals = line.find('=');
            if (equals != std::string::npos) {
                seen[line.substr(0, equals)] = line.substr(equals + 1);
            }
        }
        SCOPED_TRACE(probe.output);
        ASSERT_EQ(seen["profile"], "Advanced");

        const Lines lines = analyse(stream);
        ASSERT_EQ(lines.size(), kDefaultReport.size() + 1);
        EXPECT_EQ(lines[2], "   Advanced Profile");
        EXPECT_EQ(lines[3], "   Level = " + seen["level"]);
        EXPECT_EQ(lines[5], "   Size = " + seen["width"] + "x" + seen["height"]);
        const std::string ratio = seen["sample_aspect_ratio"] + " (";
        // rfind at position 0 is a prefix test. The aspect line must start with ffprobe's ratio
        // and " (", for example "1:1 (".
        EXPECT_EQ(lines[kAspectLine].rfind("   Aspect ratio = " + ratio, 0), 0u)
            << lines[kAspectLine];
        const auto [numerator, denominator] = rateFraction(lines[kFrameRateLine]);
        const auto slash = seen["r_frame_rate"].find('/');
        ASSERT_NE(slash, std::string::npos);
        // The two fractions are compared by cross-multiplying, so 25000/1000 matches ffprobe's
        // 25/1 without reducing either one.
        EXPECT_EQ(numerator * std::stol(seen["r_frame_rate"].substr(slash + 1)),
                  denominator * std::stol(seen["r_frame_rate"].substr(0, slash)))
            << lines[kFrameRateLine];
    }
}

}  // namespace
}  // namespace tarnwick
