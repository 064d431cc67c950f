/*
 * Tests for MPEG2info, which scans a byte range of MPEG-2 video for start codes and logs lines
 * about what it finds. Helpers use BitWriter to build each syntax element field by field: the
 * sequence header and extension, the group of pictures, the picture header, the picture coding
 * extension and a slice. Each test then runs MPEG2info over a buffer, offset, length and PTS and
 * compares the logged lines in order, and in one test the findings. The order checked is:
 * illegal-type lines where they occur, the two found lines, the header field lines, the
 * progressive line, then one PTS line after the second picture that follows the header. The last
 * test encodes real streams with ffmpeg and checks the lines against what ffprobe reports.
 */
#include "analysis/mpeg2_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/bit_writer.h"
#include "sample/command.h"
#include "sample/evo_builder.h"
#include "tests/support/ffprobe_values.h"

namespace tarnwick {
namespace {

using sample::Bytes;
using sample::operator+;
using Lines = std::vector<std::string>;

// Chosen with leading zero digits, so the PTS line shows the eight-digit padding: 0x0001A2B3
// prints as 0001A2B3.
constexpr std::uint32_t kPts = 0x0001A2B3;

// The defaults are the worked example behind kHeaderFieldLines: 15000 × 400 bit/s gives the logged
// 6000000 bps.
struct SequenceFields {
    unsigned width = 720;
    unsigned height = 480;
    unsigned aspect = 3;            // 16:9
    unsigned frameRateCode = 4;     // 29.97
    unsigned bitRateValue = 15000;  // 6 Mbit/s in 400 bit/s units
};

// 96 bits with no quantiser matrices loaded, so the header ends byte aligned after 12 bytes and
// needs no padding.
Bytes sequenceHeader(const SequenceFields& f = {}) {
    BitWriter w;
    w.putBits(32, 0x000001B3);      // sequence_header_code
    w.putBits(12, f.width);         // horizontal_size_value
    w.putBits(12, f.height);        // vertical_size_value
    w.putBits(4, f.aspect);         // aspect_ratio_information
    w.putBits(4, f.frameRateCode);  // frame_rate_code
    w.putBits(18, f.bitRateValue);  // bit_rate_value
    w.putBits(1, 1);                // marker_bit
    w.putBits(10, 0x3FF);           // vbv_buffer_size_value
    w.putBits(1, 0);                // constrained_parameters_flag
    w.putBits(1, 0);                // load_intra_quantiser_matrix
    w.putBits(1, 0);                // load_non_intra_quantiser_matrix
    return w.bytes();
}

// 80 bits, exactly 10 bytes. The size and bit rate extensions are all ones, so any use of them
// would change the size and bitrate lines checked in
// SizeAndBitRateAreTheSequenceHeaderFieldsAlone.
Bytes sequenceExtension(bool progressive) {
    BitWriter w;
    w.putBits(32, 0x000001B5);  // extension_start_code
    w.putBits(4, 1);            // extension_start_code_identifier: sequence extension
    w.putBits(8, 0x48);         // profile_and_level_indication: Main@Main
    w.putBit(progressive);      // progressive_sequence
    w.putBits(2, 1);            // chroma_format: 4:2:0
    w.putBits(2, 3);            // horizontal_size_extension (not reported)
    w.putBits(2, 3);            // vertical_size_extension (not reported)
    w.putBits(12, 0xFFF);       // bit_rate_extension (not reported)
    w.putBits(1, 1);            // marker_bit
    w.putBits(8, 0);            // vbv_buffer_size_extension
    w.putBits(1, 0);            // low_delay
    w.putBits(2, 0);            // frame_rate_extension_n
    w.putBits(5, 0);            // frame_rate_extension_d
    return w.bytes();
}

// 59 bits, padded with zeros to 8 bytes.
Bytes groupOfPictures() {
    BitWriter w;
    w.putBits(32, 0x000001B8);  // group_start_code
    w.putBits(25, 0x1000);      // time_code
    w.putBits(1, 1);            // closed_gop
    w.putBits(1, 0);            // broken_link
    w.alignWithZeros();
    return w.bytes();
}

// 62 bits, padded to 8 bytes. picture_coding_type sits in bits 2 to 4 of the sixth byte, which is
// why a hand-built header ends in a byte of type << 3.
Bytes pictureHeader(unsigned codingType) {
    BitWriter w;
    w.putBits(32, 0x00000100);  // picture_start_code
    w.putBits(10, 0);           // temporal_reference
    w.putBits(3, codingType);   // picture_coding_type
    w.putBits(16, 0xFFFF);      // vbv_delay
    w.putBits(1, 0);            // extra_bit_picture
    w.alignWithZeros();
    return w.bytes();
}

// 66 bits, padded to 9 bytes. Its last byte holds progressive_frame.
Bytes pictureCodingExtension() {
    BitWriter w;
    w.putBits(32, 0x000001B5);  // extension_start_code
    w.putBits(4, 8);            // extension_start_code_identifier: picture coding extension
    w.putBits(16, 0xFFFF);      // f_code[0][0] .. f_code[1][1]
    w.putBits(2, 0);            // intra_dc_precision
    w.putBits(2, 3);            // picture_structure: frame
    w.putBits(8, 0x03);         // top_field_first .. chroma_420_type
    w.putBits(1, 1);            // progressive_frame
    w.putBits(1, 0);            // composite_display_flag
    w.alignWithZeros();
    return w.bytes();
}

// Slice start code 00 00 01 01 followed by 24 bytes of 0x55, which hold no further 00 00 01 and so
// hide no start code.
Bytes slice() {
    return Bytes{0x00, 0x00, 0x01, 0x01} + sample::filled(24, 0x55);
}

// A picture as an MPEG-2 stream carries it.
Bytes picture(unsigned codingType = 1) {
    // 8 + 9 + 28 = 45 bytes. Only the coding extension makes a picture count in the frames-before
    // line.
    return pictureHeader(codingType) + pictureCodingExtension() + slice();
}

// The DTS is fixed, and no expected line holds it.
Lines analyse(const Bytes& buffer, std::int32_t offset, std::int32_t length,
              std::uint32_t pts = kPts) {
    return MPEG2info({.buffer = buffer,
                      .offset = offset,
                      .length = length,
                      .pts = pts,
                      .dts = 0xDEADBEEF})
        .lines;
}

Lines analyse(const Bytes& payload, std::uint32_t pts = kPts) {
    return analyse(payload, 0, static_cast<std::int32_t>(payload.size()), pts);
}

// Takes the left list by value, so expected line lists can be chained without changing either
// operand.
Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The first two lines logged at the first sequence header, with the number of pictures counted
// before it.
Lines foundLines(int picturesBefore) {
    return {"   Sequence Header found",
            "   " + std::to_string(picturesBefore) + " frames before first Sequence Header"};
}

// The worked example's sequence header fields, as logged.
const Lines kHeaderFieldLines = {"   size = 720x480", "   Aspect ratio = 16:9",
                                 "   Frame rate = 29.97",
                                 "  Sequence header bitrate = 6000000 bps"};

// One header with its extension and two pictures. The second picture completes the count that
// brings the PTS line, which comes last.
TEST(MPEG2info, WorkedSequenceOfTwoPictures) {
    const Bytes payload =
        sequenceHeader() + sequenceExtension(true) + groupOfPictures() + picture(1) + picture(2);
    EXPECT_EQ(analyse(payload),
              (Lines{"   Sequence Header found", "   0 frames before first Sequence Header",
                     "   size = 720x480", "   Aspect ratio = 16:9", "   Frame rate = 29.97",
                     "  Sequence header bitrate = 6000000 bps", "   Progressive Sequence = 1",
                     "   First Video PTS = 0001A2B3"}));
}

// The logged fields also as fields: frame rates as exact fractions.
TEST(MPEG2info, FindingsHoldTheSequenceHeaderAsFields) {
    // A reserved or forbidden frame_rate_code leaves both parts of the fraction empty.
    struct Case {
        unsigned frameRateCode;
        std::optional<std::uint32_t> numerator;
        std::optional<std::uint32_t> denominator;
    };
    const Case cases[] = {{1, 24000, 1001}, {2, 24, 1}, {3, 25, 1},  {4, 30000, 1001},
                          {7, 60000, 1001}, {8, 60, 1}, {0, {}, {}}, {9, {}, {}} /* reserved */};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameRateCode);
        // aspect 2 gives "4:3", and 62500 × 400 = 25000000 bit/s. The false progressive flag
        // reaches the findings from the extension.
        const Bytes payload = sequenceHeader({.width = 1440,
                                              .height = 1080,
                                              .aspect = 2,
                                              .frameRateCode = c.frameRateCode,
                                              .bitRateValue = 62500}) +
                              sequenceExtension(false);
        const StreamFindings findings =
            MPEG2info({.buffer = payload,
                       .length = static_cast<std::int32_t>(payload.size()),
                       .pts = kPts})
                .findings;
        EXPECT_EQ(findings.width, 1440);
        EXPECT_EQ(findings.height, 1080);
        EXPECT_EQ(findings.aspectRatio, "4:3");
        EXPECT_EQ(findings.frameRateNumerator, c.numerator);
        EXPECT_EQ(findings.frameRateDenominator, c.denominator);
        EXPECT_EQ(findings.bitRate, 25000000);
        EXPECT_EQ(findings.progressive, false);
    }
}

TEST(MPEG2info, AspectRatioAndFrameRateCodes) {
    // Codes without an entry are null and are expected as "reserved": aspect codes 5 to 15 and
    // frame rate codes 9 to 15.
    const char* aspects[16] = {"forbidden", "square samples", "4:3", "16:9", "2.21:1"};
    const char* rates[16] = {"forbidden", "23.976", "24", "25", "29.97", "30", "50", "59.94", "60"};
    for (unsigned code = 0; code < 16; ++code) {
        SCOPED_TRACE(code);
        // Running the frame rate code as 15 − code checks every entry of both tables in the same
        // 16 headers.
        const Lines lines = analyse(sequenceHeader({.aspect = code, .frameRateCode = 15 - code}));
        // Two found lines and four field lines. Without a sequence extension there is no
        // progressive line.
        ASSERT_EQ(lines.size(), 6u);
        const char* aspect = aspects[code] != nullptr ? aspects[code] : "reserved";
        const char* rate = rates[15 - code] != nullptr ? rates[15 - code] : "reserved";
        EXPECT_EQ(lines[3], "   Aspect ratio = " + std::string(aspect));
        EXPECT_EQ(lines[4], "   Frame rate = " + std::string(rate));
    }
}

// Only the fractional values take the comma. "square samples", the integer rate 25 and the bitrate
// line stay as they are.
TEST(MPEG2info, FractionalNumbersUseTheUsersDecimalSeparator) {
    struct Case {
        unsigned aspect;
        unsigned frameRateCode;
        const char* aspectLine;
        const char* rateLine;
    };
    const Case cases[] = {
        {4, 1, "   Aspect ratio = 2,21:1", "   Frame rate = 23,976"},
        {3, 4, "   Aspect ratio = 16:9", "   Frame rate = 29,97"},
        {2, 7, "   Aspect ratio = 4:3", "   Frame rate = 59,94"},
        {1, 3, "   Aspect ratio = square samples", "   Frame rate = 25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameRateCode);
        const Bytes payload =
            sequenceHeader({.aspect = c.aspect, .frameRateCode = c.frameRateCode});
        const Lines lines = MPEG2info({.buffer = payload,
                                       .length = static_cast<std::int32_t>(payload.size()),
                                       .pts = kPts,
                                       .decimalSeparator = ','})
                                .lines;
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[3], c.aspectLine);
        EXPECT_EQ(lines[4], c.rateLine);
        EXPECT_EQ(lines[5], "  Sequence header bitrate = 6000000 bps");
    }
}

TEST(MPEG2info, SizeAndBitRateAreTheSequenceHeaderFieldsAlone) {
    // The sequence extension's size and bit rate extensions are all ones.
    struct Case {
        unsigned width, height, bitRateValue;
        const char* sizeLine;
        const char* bitRateLine;
    };
    // Worked maxima: 4095 fills both 12-bit size fields, and 0x3FFFF × 400 = 262143 × 400 =
    // 104857200 bps.
    const Case cases[] = {
        {1920, 1080, 75000, "   size = 1920x1080", "  Sequence header bitrate = 30000000 bps"},
        {4095, 4095, 0x3FFFF, "   size = 4095x4095", "  Sequence header bitrate = 104857200 bps"},
        {0, 1, 0, "   size = 0x1", "  Sequence header bitrate = 0 bps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sizeLine);
        const Lines lines = analyse(
            sequenceHeader({.width = c.width, .height = c.height, .bitRateValue = c.bitRateValue}) +
            sequenceExtension(false));
        // The sequence extension adds the seventh line, the progressive line.
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(lines[2], c.sizeLine);
        EXPECT_EQ(lines[5], c.bitRateLine);
        EXPECT_EQ(lines[6], "   Progressive Sequence = 0");
    }
}

// Types 1 to 3 are legal and log nothing. Types 0 and 4 to 7 log an illegal line wherever the
// picture lies, before the found lines as well as after the header fields.
TEST(MPEG2info, IllegalPictureCodingTypesBeforeAndAfterTheSequenceHeader) {
    for (unsigned type = 0; type < 8; ++type) {
        SCOPED_TRACE(type);
        const Bytes payload =
            pictureHeader(type) + sequenceHeader() + sequenceExtension(true) + pictureHeader(type);
        Lines expected = foundLines(0) + kHeaderFieldLines + Lines{"   Progressive Sequence = 1"};
        // Type 0 and types 4 to 7 are the illegal ones.
        if (type == 0 || type > 3) {
            const std::string illegal = "   illegal picture_coding_type = " + std::to_string(type);
            expected = Lines{illegal} + expected + Lines{illegal};
        }
        EXPECT_EQ(analyse(payload), expected);
    }
}

// Only pictures that carry a coding extension are counted. In the third case two bare picture
// headers with slices are passed over, and the count is 1.
TEST(MPEG2info, FramesBeforeTheFirstSequenceHeaderCountPictureCodingExtensions) {
    struct Case {
        const char* what;
        Bytes before;
        int count;
    };
    const Case cases[] = {
        {"none", {}, 0},
        {"three pictures", picture(2) + picture(3) + picture(3), 3},
        {"pictures without coding extension are not counted",
         pictureHeader(2) + slice() + pictureHeader(3) + slice() + picture(2), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes payload = c.before + sequenceHeader() + sequenceExtension(true);
        EXPECT_EQ(analyse(payload),
                  foundLines(c.count) + kHeaderFieldLines + Lines{"   Progressive Sequence = 1"});
    }
}

// The PTS line needs two pictures after the first header. It appears once however many pictures
// follow, and pictures before the header do not count toward it.
TEST(MPEG2info, FirstVideoPtsComesAtTheSecondPictureAfterTheSequenceHeader) {
    const Bytes head = sequenceHeader() + sequenceExtension(true);
    const Lines headLines =
        foundLines(0) + kHeaderFieldLines + Lines{"   Progressive Sequence = 1"};
    const Lines ptsLine = {"   First Video PTS = 0001A2B3"};
    // The byte that completes the count: the fourth after the identifier byte.
    const Bytes second = pictureHeader(2) + pictureCodingExtension();
    // 8 + 4 + 4 = 16 bytes, which cuts off the ninth and last byte of the second picture's coding
    // extension. With one more byte the extension is whole and the PTS line appears.
    const auto completing = static_cast<std::ptrdiff_t>(pictureHeader(2).size() + 4 + 4);
    struct Case {
        const char* what;
        Bytes payload;
        Lines expected;
    };
    const Case cases[] = {
        {"one picture", head + picture(1), headLines},
        {"two pictures", head + picture(1) + picture(2), headLines + ptsLine},
        {"three pictures: one line", head + picture(1) + picture(2) + picture(3),
         headLines + ptsLine},
        {"pictures before the header do not count", picture(1) + picture(2) + head + picture(1),
         foundLines(2) + kHeaderFieldLines + Lines{"   Progressive Sequence = 1"}},
        {"second picture cut before the byte that completes it",
         head + picture(1) + Bytes(second.begin(), second.begin() + completing), headLines},
        {"second picture cut just after it",
         head + picture(1) + Bytes(second.begin(), second.begin() + completing + 1),
         headLines + ptsLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(analyse(c.payload), c.expected);
    }
    // Eight upper-case hexadecimal digits, padded with zeros.
    EXPECT_EQ(analyse(head + picture() + picture(), 0xABCu).back(),
              "   First Video PTS = 00000ABC");
    // The largest 32-bit PTS still fits in the eight digits.
    EXPECT_EQ(analyse(head + picture() + picture(), 0xFFFFFFFFu).back(),
              "   First Video PTS = FFFFFFFF");
}

TEST(MPEG2info, SequenceHeaderCutByTheEndOfThePayload) {
    const Bytes header = sequenceHeader();
    const Lines all = foundLines(0) + kHeaderFieldLines;
    // Lines complete after k bytes that follow the start code.
    const std::size_t linesAfter[8] = {2, 2, 2, 3, 5, 5, 5, 6};
    for (std::size_t k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        // The rest of the header lies in the buffer, but outside the range.
        EXPECT_EQ(analyse(header, 0, static_cast<std::int32_t>(4 + k)),
                  Lines(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(linesAfter[k])));
    }
}

// Bytes before the offset never enter the scan window, which starts as zeros. So 01 B3 at the
// start of a range already reads as a sequence header start code, while B3 alone does not. The
// same holds for a picture start code: the hand-built 01 00 00 20 reads as a picture of coding
// type 4.
TEST(MPEG2info, TheWindowStartsAtZero) {
    const Bytes header = sequenceHeader();
    const Bytes withoutZeros(header.begin() + 2, header.end());  // 01 B3 ...
    const Lines lines = foundLines(0) + kHeaderFieldLines;
    EXPECT_EQ(analyse(header), lines);
    EXPECT_EQ(analyse(withoutZeros), lines);
    EXPECT_EQ(analyse(Bytes(header.begin() + 3, header.end())), Lines{});  // B3 ... alone

    // What lies before the range is not looked at, so even FF FF before it
    // leaves 01 B3 at the offset a sequence header start code.
    const Bytes buffer = Bytes{0xFF, 0xFF} + withoutZeros;
    // The FF FF bytes lie before the offset, so they cannot break the zeros the window starts
    // with.
    EXPECT_EQ(analyse(buffer, 2, static_cast<std::int32_t>(buffer.size()) - 2), lines);

    // 01 00 at the start is a picture start code.
    EXPECT_EQ(analyse(Bytes{0x01, 0x00, 0x00, 4 << 3}),
              Lines{"   illegal picture_coding_type = 4"});
}

// The first sequence header sets the found lines. Header fields are logged again for a second
// header only until the first sequence extension is seen.
TEST(MPEG2info, SecondSequenceHeader) {
    const SequenceFields other = {
        .width = 1920, .height = 1080, .aspect = 2, .frameRateCode = 1, .bitRateValue = 50000};
    const Lines otherFields = {"   size = 1920x1080", "   Aspect ratio = 4:3",
                               "   Frame rate = 23.976",
                               "  Sequence header bitrate = 20000000 bps"};
    // Before the first sequence extension both headers are reported, the
    // found lines only once.
    EXPECT_EQ(
        analyse(sequenceHeader() + picture(1) + sequenceHeader(other) + sequenceExtension(false)),
        foundLines(0) + kHeaderFieldLines + otherFields + Lines{"   Progressive Sequence = 0"});
    // After it, a header and a further extension add nothing, and the PTS
    // count goes on from the first header.
    EXPECT_EQ(analyse(sequenceHeader() + sequenceExtension(true) + picture(1) +
                      sequenceHeader(other) + sequenceExtension(false) + picture(2)),
              (foundLines(0) + kHeaderFieldLines +
               Lines{"   Progressive Sequence = 1", "   First Video PTS = 0001A2B3"}));
}

// Without a header there are no found or field lines. An extension seen before the header stops
// the header's field lines, yet the header's found lines and the PTS count still follow.
TEST(MPEG2info, PayloadWithoutASequenceHeader) {
    // Only the illegal-type and progressive lines can appear.
    EXPECT_EQ(analyse(picture(0) + sequenceExtension(false) + picture(1) + picture(7)),
              (Lines{"   illegal picture_coding_type = 0", "   Progressive Sequence = 0",
                     "   illegal picture_coding_type = 7"}));
    // A sequence extension before the first header leaves that header only
    // its found lines.
    EXPECT_EQ(
        analyse(sequenceExtension(true) + picture(1) + sequenceHeader() + picture(2) + picture(3)),
        Lines{"   Progressive Sequence = 1"} + foundLines(1) +
            Lines{"   First Video PTS = 0001A2B3"});
}

TEST(MPEG2info, ScansOnlyTheGivenRangeOfTheBuffer) {
    const Bytes before = sequenceHeader({.width = 352, .height = 288}) + picture(0);
    const Bytes target = sequenceHeader() + sequenceExtension(true);
    const Bytes buffer = before + target + picture(5) + picture(1) + picture(2);
    const auto offset = static_cast<std::int32_t>(before.size());
    const auto size = static_cast<std::int32_t>(buffer.size());
    const Lines targetLines =
        foundLines(0) + kHeaderFieldLines + Lines{"   Progressive Sequence = 1"};

    struct Case {
        const char* what;
        std::int32_t offset;
        std::int32_t length;
        Lines expected;
    };
    // "before the start of the buffer" clips offset −10 with length 18 to bytes 0 to 7. That is
    // the start code and four field bytes, so the bitrate line is missing (k = 4 above). Past the
    // end, the range takes in picture(5) and two more pictures, so an illegal line and the PTS
    // line are added.
    const Case cases[] = {
        {"from the offset", offset, static_cast<std::int32_t>(target.size()), targetLines},
        {"past the end of the buffer", offset, INT32_MAX,
         targetLines +
             Lines{"   illegal picture_coding_type = 5", "   First Video PTS = 0001A2B3"}},
        {"before the start of the buffer", -10, 10 + 8,
         foundLines(0) +
             Lines{"   size = 352x288", "   Aspect ratio = 16:9", "   Frame rate = 29.97"}},
        {"offset past the end", size, 100, {}},
        {"offset far past the end", INT32_MAX, INT32_MAX, {}},
        {"zero length", offset, 0, {}},
        {"negative length", offset, INT32_MIN, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(analyse(buffer, c.offset, c.length), c.expected);
    }
}

// Streams made by ffmpeg, compared with what ffprobe says of them.
TEST(MPEG2infoRealStreams, ReportsWhatFfprobeSeesInTheSequenceHeader) {
    // Skips rather than fails when the tools are not installed.
    if (!sample::haveProgram("ffmpeg") || !sample::haveProgram("ffprobe")) {
        GTEST_SKIP() << "ffmpeg and ffprobe are needed to encode and probe real streams";
    }
    struct Case {
        const char* size;
        const char* rate;
        const char* aspect;  // empty: square pixels
        const char* bitRate;
        bool interlaced;
    };
    const Case cases[] = {
        {"720x480", "30000/1001", "16:9", "6M", false},
        {"352x288", "25", "4:3", "3M", true},
        {"1920x1080", "24000/1001", "", "15M", false},
        {"1280x720", "60000/1001", "", "12M", false},
        {"720x576", "50", "4:3", "8M", true},
    };
    // frame_rate_code values of ISO/IEC 13818-2 Table 6-4, by ffprobe's r_frame_rate.
    const std::map<std::string, std::string> rateNames = {
        {"24000/1001", "23.976"}, {"24/1", "24"}, {"25/1", "25"},          {"30000/1001", "29.97"},
        {"30/1", "30"},           {"50/1", "50"}, {"60000/1001", "59.94"}, {"60/1", "60"},
    };

    sample::TempDir dir("tarnwick_mpeg2");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " " + c.rate);
        // The same file is overwritten for each case because ffmpeg runs with -y.
        const std::string path = dir.file("stream.m2v");
        const auto encoded = sample::runCommand(
            "ffmpeg -v error -nostdin -y -f lavfi -i testsrc=size=" + std::string(c.size) +
            ":rate=" + c.rate + " -frames:v 4 -c:v mpeg2video -b:v " + c.bitRate + " -maxrate " +
            c.bitRate + " -bufsize 1835k" +
            (*c.aspect != '\0' ? std::string(" -aspect ") + c.aspect : std::string()) +
            (c.interlaced ? " -flags +ildct+ilme" : "") + " -f mpeg2video " +
            sample::shellQuote(path));
        ASSERT_EQ(encoded.status, 0);
        auto probe =
            test::ffprobeValues(path,
                                "-read_intervals %+#1 -show_entries "
                                "stream=width,height,r_frame_rate,display_aspect_ratio,field_order:"
                                "stream_side_data=max_bitrate");
        // The frame rate must be one of the table's rates, or rateNames.at below would throw.
        ASSERT_TRUE(rateNames.contains(probe["r_frame_rate"])) << probe["r_frame_rate"];
        const std::string dar = probe["display_aspect_ratio"];
        // The cases without an aspect use 16:9 frame sizes, so ffprobe reports one of these two
        // ratios for every case.
        ASSERT_TRUE(dar == "4:3" || dar == "16:9") << dar;

        // The bitrate line is compared with the max_bitrate side data. The progressive line is 1
        // only when ffprobe reports progressive field order.
        const Lines expected = {
            "   Sequence Header found",
            "   0 frames before first Sequence Header",
            "   size = " + probe["width"] + "x" + probe["height"],
            "   Aspect ratio = " + dar,
            "   Frame rate = " + rateNames.at(probe["r_frame_rate"]),
            "  Sequence header bitrate = " + probe["max_bitrate"] + " bps",
            "   Progressive Sequence = " +
                std::string(probe["field_order"] == "progressive" ? "1" : "0"),
        };
        const Bytes stream = sample::readFile(path);
        // The first 2048 bytes, as the first packet of the stream carries
        // them: the pictures' coding extensions may lie beyond.
        Bytes payload = stream;
        // Only the first 2048 bytes, so the lines can be checked against what one packet would
        // carry.
        payload.resize(std::min<std::size_t>(payload.size(), 2048));
        const Lines first = analyse(payload);
        ASSERT_GE(first.size(), expected.size());
        // Only the seven header lines are compared, since what follows depends on where the
        // pictures fall within the first 2048 bytes.
        EXPECT_EQ(Lines(first.begin(), first.begin() + 7), expected);
        // The whole stream holds the second picture: the PTS line closes it.
        EXPECT_EQ(analyse(stream), expected + Lines{"   First Video PTS = 0001A2B3"});
    }
}

}  // namespace
}  // namespace tarnwick
