#include "analysis/h264_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sample/command.h"
#include "sample/evo_builder.h"

namespace tarnwick {
namespace {

using sample::Bytes;
using sample::operator+;
using sample::operator+=;
using Lines = std::vector<std::string>;

constexpr std::uint32_t kPts = 0x0001A2B3;
constexpr std::uint32_t kDts = 0xDEADBEEF;  // never shown
const std::string kPtsLine = "   First Video PTS = 0001A2B3";

// What a 2048-byte pack carries of a video packet: the pack less its pack
// header and a PES header with PTS and DTS.
constexpr std::size_t kFirstPacketPayload = 2048 - 14 - 19;

constexpr std::uint8_t kNalSps = 0x67;          // nal_ref_idc 3, nal_unit_type 7
constexpr std::uint8_t kConstraintSet3 = 0x10;  // constraint_set3_flag

// An access unit delimiter: four-byte start code, NAL header, then
// primary_pic_type in the top three bits and the stop bit.
Bytes delimiter(int primaryPicType) {
    return {0x00, 0x00, 0x00, 0x01, 0x09, static_cast<std::uint8_t>(primaryPicType << 5 | 0x10)};
}

// A sequence parameter set: profile_idc, the constraint flags, level_idc and
// the rest of a 1920x1080 High profile set.
Bytes parameterSet(std::uint8_t profileIdc, std::uint8_t constraints, std::uint8_t levelIdc,
                   std::uint8_t nalHeader = kNalSps) {
    return {0x00, 0x00, 0x00, 0x01, nalHeader, profileIdc, constraints, levelIdc, 0xAC, 0xD9, 0x40,
            0x78, 0x02, 0x27, 0xE5, 0xC0,      0x44,       0x00,        0x00,     0x03, 0x00};
}

// Slice data standing for a coded picture: a NAL header and bytes without a
// start code in them.
Bytes slice() {
    return {0x00, 0x00, 0x01, 0x65, 0x88, 0x84, 0x21, 0xA0, 0x3F, 0xF0};
}

Lines analyse(const Bytes& buffer, std::int32_t offset, std::int32_t length,
              std::uint32_t pts = kPts) {
    return H264info({.buffer = buffer, .offset = offset, .length = length, .pts = pts, .dts = kDts})
        .lines;
}

Lines analyse(const Bytes& payload, std::uint32_t pts = kPts) {
    return analyse(payload, 0, static_cast<std::int32_t>(payload.size()), pts);
}

Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Lines kHighReport = {
    "   0 frames before first I-frame",
    "   High Profile",
    "   Level = 41",
};

TEST(H264info, DelimiterOfAnIPictureThenParameterSet) {
    const Bytes payload = delimiter(0) + parameterSet(100, 0x00, 41) + slice();
    EXPECT_EQ(analyse(payload), kHighReport);
    // The PTS line waits for the next delimiter.
    EXPECT_EQ(analyse(payload + delimiter(1) + slice()), kHighReport + Lines{kPtsLine});
}

TEST(H264info, FindingsHoldProfileAndLevel) {
    struct Case {
        std::uint8_t profileIdc, constraints, levelIdc;
        const char *profile, *level;
    };
    const Case cases[] = {{100, 0x00, 41, "High", "4.1"},
                          {77, kConstraintSet3, 11, "Main", "1b"},
                          {66, 0x00, 9, "Baseline", "0.9"}};
    for (const Case& c : cases) {
        const Bytes payload = delimiter(0) + parameterSet(c.profileIdc, c.constraints, c.levelIdc);
        const StreamFindings findings =
            H264info({.buffer = payload,
                      .length = static_cast<std::int32_t>(payload.size()),
                      .pts = kPts,
                      .dts = kDts})
                .findings;
        EXPECT_EQ(findings.profile, c.profile);
        EXPECT_EQ(findings.level, c.level);
    }
}

TEST(H264info, NothingToReportWithoutDelimitersOrParameterSets) {
    const Bytes payload = delimiter(0) + parameterSet(100, 0x00, 41) + delimiter(1);
    EXPECT_TRUE(analyse(Bytes{}).empty());
    EXPECT_TRUE(analyse(payload, 0, 0).empty());
    EXPECT_TRUE(analyse(payload, 0, -6).empty());
    EXPECT_TRUE(analyse(slice() + slice()).empty());
    EXPECT_TRUE(analyse(sample::counting(4096)).empty());
    // A VC-1 sequence header and frame are not H.264 units.
    EXPECT_TRUE(
        analyse(Bytes{0x00, 0x00, 0x01, 0x0F, 0xDB, 0xFE, 0x3B, 0xF2, 0x00, 0x00, 0x01, 0x0D, 0xC0})
            .empty());
}

TEST(H264info, ProfileLines) {
    const std::map<int, const char*> profiles = {
        {66, "   Baseline Profile"},    {77, "   Main Profile"},     {88, "   Extended Profile"},
        {100, "   High Profile"},       {110, "   High 10 Profile"}, {122, "   High 4:2:2 Profile"},
        {144, "   High 4:4:4 Profile"}, {0, "   Unknown Profile"},   {44, "   Unknown Profile"},
        {118, "   Unknown Profile"},    {244, "   Unknown Profile"}, {255, "   Unknown Profile"},
    };
    for (const auto& [profileIdc, line] : profiles) {
        const Bytes payload = parameterSet(static_cast<std::uint8_t>(profileIdc), 0x00, 30);
        EXPECT_EQ(analyse(payload), (Lines{line, "   Level = 30"})) << profileIdc;
    }
}

TEST(H264info, LevelLines) {
    struct Case {
        std::uint8_t levelIdc;
        std::uint8_t constraints;
        const char* level;
    };
    const Case cases[] = {
        {10, 0x00, "10"},
        {11, 0x00, "11"},
        {11, kConstraintSet3, "1b"},
        {11, 0xE0 | 0x0F, "11"},  // every constraint flag but set 3
        {12, kConstraintSet3, "12"},
        {9, 0x00, "09"},
        {9, kConstraintSet3, "09"},
        {0, 0x00, "00"},
        {13, 0x00, "13"},
        {21, 0x00, "21"},
        {32, 0x00, "32"},
        {40, 0x00, "40"},
        {41, 0x00, "41"},
        {52, 0x00, "52"},
        {62, 0x00, "62"},
        {255, 0x00, "255"},
    };
    for (const Case& c : cases) {
        const Bytes payload = parameterSet(77, c.constraints, c.levelIdc);
        EXPECT_EQ(analyse(payload),
                  (Lines{"   Main Profile", std::string("   Level = ") + c.level}))
            << int(c.levelIdc) << " " << int(c.constraints);
    }
}

TEST(H264info, FramesBeforeTheFirstIPictureAndTheFirstVideoPts) {
    struct Case {
        std::vector<int> pictureTypes;  // primary_pic_type of each delimiter
        int framesBefore;               // -1: no frames-before line
        bool ptsLine;
    };
    const Case cases[] = {
        {{0}, 0, false},
        {{0, 0}, 0, true},
        {{1, 2, 0}, 2, false},
        {{1, 2, 0, 1}, 2, true},
        {{2, 0, 0, 0, 0}, 1, true},        // one PTS line only
        {{5, 3, 4, 6, 7, 0, 2}, 5, true},  // I and SI, SI, ... are not I only
        {{1, 1, 1}, -1, false},
        {{}, -1, false},
    };
    for (const Case& c : cases) {
        Bytes payload;
        for (const int type : c.pictureTypes) {
            payload += delimiter(type) + slice();
        }
        Lines expected;
        if (c.framesBefore >= 0) {
            expected.push_back("   " + std::to_string(c.framesBefore) +
                               " frames before first I-frame");
        }
        if (c.ptsLine) {
            expected.push_back(kPtsLine);
        }
        EXPECT_EQ(analyse(payload), expected) << ::testing::PrintToString(c.pictureTypes);
    }
}

TEST(H264info, PtsIsShownWithEightDigits) {
    const Bytes payload = delimiter(0) + slice() + delimiter(1);
    EXPECT_EQ(analyse(payload, 0xFEDCBA98).back(), "   First Video PTS = FEDCBA98");
    EXPECT_EQ(analyse(payload, 0).back(), "   First Video PTS = 00000000");
}

TEST(H264info, StartCodesAndNalHeaders) {
    const Bytes shortStartCode = {0x00, 0x00, 0x01,    0x09, 0x10, 0x00,
                                  0x00, 0x01, kNalSps, 100,  0x00, 41};
    EXPECT_EQ(analyse(shortStartCode), kHighReport);

    // nal_ref_idc 1 is recognised; nal_ref_idc 2 is not looked for.
    EXPECT_EQ(analyse(parameterSet(100, 0x00, 41, 0x27)),
              (Lines{"   High Profile", "   Level = 41"}));
    EXPECT_TRUE(analyse(parameterSet(100, 0x00, 41, 0x47)).empty());
    EXPECT_EQ(analyse(parameterSet(100, 0x00, 41, 0x47) + parameterSet(77, 0x00, 30)),
              (Lines{"   Main Profile", "   Level = 30"}));

    // Only the first parameter set of a payload is reported.
    EXPECT_EQ(analyse(delimiter(0) + parameterSet(100, 0x00, 41) + slice() + delimiter(0) +
                      parameterSet(66, 0x00, 30) + slice()),
              kHighReport + Lines{kPtsLine});
}

TEST(H264info, ScanStartsWithAnEmptyWindow) {
    // The window starts at zero, so a payload that opens with 01 09 or 01 67
    // reads as one that opens with a whole start code.
    EXPECT_EQ(analyse(Bytes{0x01, 0x09, 0x10} + parameterSet(100, 0x00, 41)), kHighReport);
    EXPECT_EQ(analyse(Bytes{0x01, kNalSps, 100, 0x00, 41, 0xAC}),
              (Lines{"   High Profile", "   Level = 41"}));
    // A lone NAL header byte has no start code before it.
    EXPECT_TRUE(analyse(Bytes{kNalSps, 100, 0x00, 41, 0xAC}).empty());
}

TEST(H264info, ParameterSetCutByTheEndOfThePayload) {
    const Bytes payload = delimiter(0) + parameterSet(100, kConstraintSet3, 11);
    const std::size_t profileByte = delimiter(0).size() + 5;
    const Lines full = {"   0 frames before first I-frame", "   High Profile", "   Level = 1b"};
    for (std::size_t length = 0; length <= profileByte + 3; ++length) {
        std::size_t count = 0;
        if (length >= delimiter(0).size()) {
            count = 1;
        }
        if (length > profileByte) {
            count = 2;  // a profile without a level
        }
        if (length > profileByte + 2) {
            count = 3;
        }
        EXPECT_EQ(analyse(payload, 0, static_cast<std::int32_t>(length)),
                  Lines(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(count)))
            << "length " << length;
    }
}

TEST(H264info, ReadsOnlyTheGivenRangeOfTheBuffer) {
    const Bytes packet = delimiter(0) + parameterSet(100, 0x00, 41) + slice();
    const auto packetLength = static_cast<std::int32_t>(packet.size());
    // Two delimiters before the range, one after it.
    const Bytes buffer =
        delimiter(1) + delimiter(2) + packet + delimiter(1) + sample::filled(40, 0xAA);
    const auto offset = static_cast<std::int32_t>(2 * delimiter(1).size());
    EXPECT_EQ(analyse(buffer, offset, packetLength), kHighReport);
    EXPECT_EQ(analyse(buffer, offset, packetLength + 6), kHighReport + Lines{kPtsLine});
    // A range that opens with the delimiter's NAL header byte: the start
    // code before it lies outside the range and does not count.
    EXPECT_EQ(analyse(buffer, offset + 4, packetLength - 4),
              (Lines{"   High Profile", "   Level = 41"}));
}

TEST(H264info, RangeReachingPastTheBufferIsCutToIt) {
    const Bytes packet = delimiter(0) + parameterSet(100, 0x00, 41) + slice() + delimiter(1);
    const auto size = static_cast<std::int32_t>(packet.size());
    const Lines report = kHighReport + Lines{kPtsLine};
    EXPECT_EQ(analyse(packet, 0, size + 1000), report);
    EXPECT_EQ(analyse(packet, 0, INT32_MAX), report);
    EXPECT_EQ(analyse(Bytes(3, 0xFF) + packet, -5, size + 8), report);
    EXPECT_TRUE(analyse(packet, size, 10).empty());
    EXPECT_TRUE(analyse(packet, INT32_MAX, INT32_MAX).empty());
    EXPECT_TRUE(analyse(packet, INT32_MIN, 100).empty());
}

// Real streams: encoded at test time, described by ffprobe and by H264info.

struct Probe {
    std::string profile;
    std::string level;
    std::vector<std::size_t> packetPositions;
    std::vector<bool> keyPackets;
};

Probe probe(const std::string& path) {
    Probe result;
    const auto stream = sample::runCommand(
        "ffprobe -v error -show_entries stream=profile,level -of default=noprint_wrappers=1 " +
        sample::shellQuote(path));
    std::istringstream streamText(stream.output);
    for (std::string line; std::getline(streamText, line);) {
        if (line.rfind("profile=", 0) == 0) {
            result.profile = line.substr(8);
        } else if (line.rfind("level=", 0) == 0) {
            result.level = line.substr(6);
        }
    }
    const auto packets = sample::runCommand(
        "ffprobe -v error -show_entries packet=pos,flags -of csv=p=0 " + sample::shellQuote(path));
    std::istringstream packetText(packets.output);
    for (std::string line; std::getline(packetText, line);) {
        const auto comma = line.find(',');
        if (comma == std::string::npos) {
            continue;
        }
        result.packetPositions.push_back(std::stoul(line.substr(0, comma)));
        result.keyPackets.push_back(line.find('K', comma) != std::string::npos);
    }
    return result;
}

// The profile line for the profile names ffprobe uses.
std::string profileLine(const std::string& ffprobeProfile) {
    static const std::map<std::string, std::string> kLines = {
        {"Baseline", "   Baseline Profile"},
        {"Constrained Baseline", "   Baseline Profile"},  // profile_idc 66 with constraint_set1
        {"Main", "   Main Profile"},
        {"High", "   High Profile"},
        {"High 10", "   High 10 Profile"},
        {"High 4:2:2", "   High 4:2:2 Profile"},
        // profile_idc 244, which replaced 144 and is not in the analyser's table.
        {"High 4:4:4 Predictive", "   Unknown Profile"},
    };
    const auto found = kLines.find(ffprobeProfile);
    return found == kLines.end() ? "(no line for ffprobe profile " + ffprobeProfile + ")"
                                 : found->second;
}

// ffprobe shows level_idc: 41 for level 4.1, 9 for level 1b in the High
// profiles, and 11 for both 1.1 and (with constraint_set3_flag) 1b in the
// others.
std::string levelLine(const std::string& ffprobeLevel, bool level1b) {
    if (level1b) {
        return "   Level = 1b";
    }
    const int levelIdc = std::stoi(ffprobeLevel);
    return "   Level = " + std::to_string(levelIdc / 10) + std::to_string(levelIdc % 10);
}

// An access unit that starts at `position` has its delimiter's picture type
// byte five bytes on (the encoders write four-byte start codes there).
bool delimiterInPayload(std::size_t position, std::size_t payloadEnd) {
    return position + 6 <= payloadEnd;
}

class H264RealStreams : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!sample::haveProgram("ffmpeg") || !sample::haveProgram("ffprobe")) {
            GTEST_SKIP() << "ffmpeg and ffprobe are needed to encode and describe real H.264 "
                            "streams; install the ffmpeg package";
        }
        if (sample::runCommand("ffmpeg -nostdin -hide_banner -encoders 2>/dev/null")
                .output.find("libx264") == std::string::npos) {
            GTEST_SKIP() << "ffmpeg has no libx264 encoder";
        }
    }

    // Encodes test pictures into a raw H.264 stream with access unit delimiters.
    Bytes encode(const std::string& name, const std::string& options) {
        const std::string path = dir_.file(name + ".264");
        const auto result = sample::runCommand(
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc=rate=25:" +
            options + " -f h264 " + sample::shellQuote(path) + " 2>&1");
        EXPECT_EQ(result.status, 0) << result.output;
        lastPath_ = path;
        return sample::readFile(path);
    }

    const std::string& lastPath() const { return lastPath_; }

  private:
    sample::TempDir dir_{"h264_streams"};
    std::string lastPath_;
};

TEST_F(H264RealStreams, ProfileAndLevelAgreeWithFfprobe) {
    struct Case {
        const char* name;
        const char* size;
        const char* pixelFormat;
        const char* profile;
        const char* level;
        bool insertDelimiters;  // by a bitstream filter instead of the encoder
    };
    const Case cases[] = {
        {"baseline_1b", "176x144", "yuv420p", "baseline", "1b", false},
        {"main_1b", "176x144", "yuv420p", "main", "1b", false},
        {"high_1b", "176x144", "yuv420p", "high", "1b", false},
        {"baseline_3_0", "352x288", "yuv420p", "baseline", "3.0", true},
        {"main_3_1", "720x480", "yuv420p", "main", "3.1", false},
        {"high_4_1", "1920x1080", "yuv420p", "high", "4.1", true},
        {"high10_5_1", "1280x720", "yuv420p10le", "high10", "5.1", false},
        {"high422_4_0", "720x576", "yuv422p", "high422", "4.0", false},
        {"high444_3_0", "320x240", "yuv444p", "high444", "3.0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string delimiters =
            c.insertDelimiters ? " -bsf:v h264_metadata=aud=insert" : " -x264-params aud=1";
        const Bytes stream =
            encode(c.name, std::string("size=") + c.size + " -frames:v 3 -pix_fmt " +
                               c.pixelFormat + " -c:v libx264 -preset veryfast -profile:v " +
                               c.profile + " -level:v " + c.level + delimiters);
        const Probe seen = probe(lastPath());
        ASSERT_GE(seen.packetPositions.size(), 2u);
        // Level 1b is level_idc 11 with constraint_set3_flag in the Baseline
        // and Main profiles, level_idc 9 in the High profiles.
        const bool level1b = std::string(c.level) == "1b";
        if (level1b) {
            ASSERT_TRUE(seen.level == "11" || seen.level == "9") << seen.level;
        }

        const std::size_t payloadEnd = std::min(stream.size(), kFirstPacketPayload);
        Lines expected = {"   0 frames before first I-frame", profileLine(seen.profile),
                          levelLine(seen.level, level1b && seen.level == "11")};
        if (delimiterInPayload(seen.packetPositions[1], payloadEnd)) {
            expected.push_back(kPtsLine);
        }
        EXPECT_EQ(analyse(stream, 0, static_cast<std::int32_t>(payloadEnd)), expected)
            << "ffprobe: profile " << seen.profile << ", level " << seen.level;
    }
}

// A first packet that starts inside a group of pictures: the P pictures up to
// the next I picture are counted, and the parameter set repeated with that
// I picture is reported.
TEST_F(H264RealStreams, PacketStartingInsideAGroupOfPictures) {
    const Bytes stream =
        encode("gop",
               "size=320x240 -frames:v 12 -pix_fmt yuv420p -c:v libx264 -preset veryfast "
               "-profile:v main -level:v 2.1 "
               "-x264-params aud=1:keyint=5:min-keyint=5:scenecut=0:bframes=0:repeat-headers=1");
    const Probe seen = probe(lastPath());
    ASSERT_GE(seen.packetPositions.size(), 7u);
    ASSERT_TRUE(seen.keyPackets[0]);
    // The packet starts with the second access unit.
    const std::size_t start = seen.packetPositions[1];
    const std::size_t end = std::min(stream.size(), start + kFirstPacketPayload);
    std::size_t key = 1;
    while (key < seen.keyPackets.size() && !seen.keyPackets[key]) {
        ++key;
    }
    ASSERT_LT(key, seen.keyPackets.size());
    // The delimiter and parameter set of the I picture must lie in the packet.
    ASSERT_LE(seen.packetPositions[key] + 6 + 8, end) << "P pictures too large for one packet";

    Lines expected = {"   " + std::to_string(key - 1) + " frames before first I-frame",
                      profileLine(seen.profile), levelLine(seen.level, false)};
    if (key + 1 < seen.packetPositions.size() &&
        delimiterInPayload(seen.packetPositions[key + 1], end)) {
        expected.push_back(kPtsLine);
    }
    EXPECT_EQ(
        analyse(stream, static_cast<std::int32_t>(start), static_cast<std::int32_t>(end - start)),
        expected)
        << "ffprobe: profile " << seen.profile << ", level " << seen.level;
}

}  // namespace
}  // namespace tarnwick
