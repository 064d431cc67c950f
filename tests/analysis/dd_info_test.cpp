#include "analysis/dd_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/bit_writer.h"
#include "ps/stream_table.h"
#include "sample/command.h"
#include "sample/evo_builder.h"
#include "tests/support/ffprobe_values.h"

namespace tarnwick {
namespace {

using sample::Bytes;
using sample::operator+;
using Lines = std::vector<std::string>;

struct Ac3Fields {
    unsigned fscod = 0;
    unsigned frmsizecod = 28;  // 384 kbit/s
    unsigned bsid = 8;
    unsigned bsmod = 0;
    unsigned acmod = 2;
};

// Sync word and the five bytes after it of an AC-3 frame.
Bytes ac3Header(const Ac3Fields& f) {
    BitWriter w;
    w.putBits(16, 0x0B77);       // syncword
    w.putBits(16, 0x4A4A);       // crc1
    w.putBits(2, f.fscod);       // fscod
    w.putBits(6, f.frmsizecod);  // frmsizecod
    w.putBits(5, f.bsid);        // bsid
    w.putBits(3, f.bsmod);       // bsmod
    w.putBits(3, f.acmod);       // acmod
    w.putBits(5, 0);             // cmixlev, surmixlev, ... (not read)
    return w.bytes();
}

// The worked example's fields: a 5.1 frame of 1536 bytes at 384 kbit/s.
struct Eac3Fields {
    unsigned frmsiz = 767;
    unsigned fscod = 0;
    unsigned numblkscod = 3;
    unsigned acmod = 7;
    unsigned lfeon = 1;
    unsigned bsid = 16;
};

// Sync word and the five bytes after it of an E-AC-3 frame.
Bytes eac3Header(const Eac3Fields& f) {
    BitWriter w;
    w.putBits(16, 0x0B77);       // syncword
    w.putBits(2, 0);             // strmtyp
    w.putBits(3, 0);             // substreamid
    w.putBits(11, f.frmsiz);     // frmsiz
    w.putBits(2, f.fscod);       // fscod
    w.putBits(2, f.numblkscod);  // numblkscod
    w.putBits(3, f.acmod);       // acmod
    w.putBits(1, f.lfeon);       // lfeon
    w.putBits(5, f.bsid);        // bsid
    w.putBits(5, 27);            // dialnorm
    w.putBits(1, 0);             // compre
    w.putBits(2, 0);             // start of the mixing metadata (not read)
    return w.bytes();
}

// The rest of a frame: bytes that never form a sync word.
Bytes frameBody(std::size_t size = 40) {
    return sample::filled(size, 0x55);
}

Lines analyse(const Bytes& buffer, std::int32_t offset, std::int32_t length,
              std::int32_t slot = 0) {
    StreamTable table;
    table.resetForPass();
    AnalyserInput input;
    input.buffer = buffer;
    input.offset = offset;
    input.length = length;
    input.slot = slot;
    input.sampleRates = table.AudioSampleRates;
    input.bitRates = table.AudioBitRates;
    return DDinfo(input).lines;
}

Lines analyse(const Bytes& payload, std::int32_t slot = 0) {
    return analyse(payload, 0, static_cast<std::int32_t>(payload.size()), slot);
}

// The report lines of one frame, as the log shows them.
Lines ddLines(int slot, long bitRate, long sampleRate, const std::string& mode, unsigned bsid,
              unsigned bsmod) {
    return {"   Stream " + std::to_string(slot) + " is Dolby Digital",
            "   bitrate = " + std::to_string(bitRate) +
                ", sampling rate = " + std::to_string(sampleRate),
            "   mode = " + mode + ", bsid = " + std::to_string(bsid) +
                ", bsmod =" + std::to_string(bsmod)};
}

Lines ddPlusLines(int slot, long frameSize, int blocks, long bitRate, long sampleRate,
                  const std::string& mode, unsigned bsid, unsigned lfeon) {
    return {"   Stream " + std::to_string(slot) + " is Dolby Digital Plus",
            "   frame size = " + std::to_string(frameSize) +
                ", number of blocks per frame = " + std::to_string(blocks),
            "   bitrate = " + std::to_string(bitRate) +
                ", sampling rate = " + std::to_string(sampleRate),
            "   mode = " + mode + ", bsid = " + std::to_string(bsid) +
                ", lfe on =" + std::to_string(lfeon)};
}

Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(DDinfo, WorkedDolbyDigitalPlusFrame) {
    const Bytes payload = eac3Header({}) + frameBody();
    EXPECT_EQ(analyse(payload), (Lines{"   Stream 0 is Dolby Digital Plus",
                                       "   frame size = 1536, number of blocks per frame = 6",
                                       "   bitrate = 384000, sampling rate = 48000",
                                       "   mode = 3/2, bsid = 16, lfe on =1"}));
}

TEST(DDinfo, DolbyDigitalFrameReadsTheModeFromTheByteAfterBsid) {
    // frmsizecod 29 has 110 where a Dolby Digital Plus header keeps acmod.
    const Bytes payload =
        ac3Header({.fscod = 1, .frmsizecod = 29, .bsid = 6, .bsmod = 3, .acmod = 7}) + frameBody();
    EXPECT_EQ(analyse(payload, 5), ddLines(5, 384000, 44100, "3/2", 6, 3));
}

TEST(DDinfo, CodingModes) {
    const char* modes[] = {"1+1", "1/0", "2/0", "3/0", "2/1", "3/1", "2/2", "3/2"};
    for (unsigned acmod = 0; acmod < 8; ++acmod) {
        SCOPED_TRACE(acmod);
        const Lines dd = analyse(ac3Header({.acmod = acmod}) + frameBody());
        ASSERT_EQ(dd.size(), 3u);
        EXPECT_EQ(dd[2], "   mode = " + std::string(modes[acmod]) + ", bsid = 8, bsmod =0");
        const Lines plus = analyse(eac3Header({.acmod = acmod, .lfeon = 0}) + frameBody());
        ASSERT_EQ(plus.size(), 4u);
        EXPECT_EQ(plus[3], "   mode = " + std::string(modes[acmod]) + ", bsid = 16, lfe on =0");
    }
}

TEST(DDinfo, BsidDecidesWhichReadingIsReported) {
    // Bytes that make sense in both syntaxes: as AC-3 crc1, fscod 0 with
    // frmsizecod 20 (192 kbit/s) and acmod 7; as E-AC-3 frmsiz 383, fscod 0,
    // 2 blocks, acmod 2, no LFE.
    auto header = [](unsigned bsid) {
        return Bytes{0x0B, 0x77, 0x01, 0x7F, 0x14, static_cast<std::uint8_t>(bsid << 3 | 5), 0xE0};
    };
    struct Case {
        unsigned bsid;
        Lines expected;
    };
    const Case cases[] = {
        {0, ddLines(0, 192000, 48000, "3/2", 0, 5)},
        {8, ddLines(0, 192000, 48000, "3/2", 8, 5)},
        {10, ddLines(0, 192000, 48000, "3/2", 10, 5)},
        {11, ddPlusLines(0, 768, 2, 576000, 48000, "2/0", 11, 0)},
        {16, ddPlusLines(0, 768, 2, 576000, 48000, "2/0", 16, 0)},
        {17, ddLines(0, 192000, 48000, "3/2", 17, 5)},
        {31, ddLines(0, 192000, 48000, "3/2", 31, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bsid);
        EXPECT_EQ(analyse(header(c.bsid) + frameBody()), c.expected);
    }
}

TEST(DDinfo, DolbyDigitalPlusBitRateFollowsFrameSizeAndBlocks) {
    // 768-byte frames: 6144 bits, 1536 of 48 kHz samples per 6 blocks.
    struct Case {
        unsigned fscod;
        unsigned numblkscod;
        int blocks;
        long bitRate;
        long sampleRate;
    };
    const Case cases[] = {
        {0, 0, 1, 1152000, 48000},  // 6144 x 750 / 4
        {0, 1, 2, 576000, 48000},   // 6144 x 375 / 4
        {0, 2, 3, 384000, 48000},   // 6144 x 250 / 4
        {0, 3, 6, 192000, 48000},   // 6144 x 125 / 4
        // The formula keeps 48 kHz frame timing whatever fscod says; the
        // sampling rate only decides that the frame is accepted.
        {1, 3, 6, 192000, 44100},
        {2, 0, 1, 1152000, 32000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fscod " << c.fscod << " numblkscod " << c.numblkscod);
        const Bytes payload =
            eac3Header({.frmsiz = 383, .fscod = c.fscod, .numblkscod = c.numblkscod}) + frameBody();
        EXPECT_EQ(analyse(payload),
                  ddPlusLines(0, 768, c.blocks, c.bitRate, c.sampleRate, "3/2", 16, 1));
    }
    // The largest frmsiz: 4096 bytes in one block.
    EXPECT_EQ(analyse(eac3Header({.frmsiz = 2047, .numblkscod = 0}) + frameBody())[2],
              "   bitrate = 6144000, sampling rate = 48000");
}

TEST(DDinfo, DolbyDigitalBitRateByFrameSizeCode) {
    struct Case {
        unsigned frmsizecod;
        long bitRate;  // 0: no entry, the frame is rejected
    };
    const Case cases[] = {
        {0, 32000},   {1, 32000},  // the low bit only pads 44.1 kHz frames
        {2, 40000},   {28, 384000}, {36, 640000},
        {37, 640000}, {38, 0},      {63, 0},  // past the 19 entries of the table
    };
    const Bytes nextFrame = ac3Header({.frmsizecod = 8}) + frameBody();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frmsizecod);
        const Bytes payload = ac3Header({.frmsizecod = c.frmsizecod}) + frameBody() + nextFrame;
        Lines expected = ddLines(0, c.bitRate, 48000, "2/0", 8, 0);
        if (c.bitRate == 0) {
            expected = expected + ddLines(0, 64000, 48000, "2/0", 8, 0);
        }
        EXPECT_EQ(analyse(payload), expected);
    }
}

TEST(DDinfo, RejectedFramesAreReportedUpToTheFirstAcceptedOne) {
    const Bytes payload =
        // Dolby Digital at the reserved fscod 3: sampling rate 0.
        ac3Header({.fscod = 3, .frmsizecod = 28}) + frameBody() +
        // Dolby Digital Plus at fscod 3: its bit rate is the table entry for
        // bits 5 to 1 of byte 3 (numblkscod 1, acmod 2: entry 10).
        eac3Header({.fscod = 3, .numblkscod = 1, .acmod = 2, .lfeon = 0}) + frameBody() +
        // Dolby Digital Plus at fscod 3 whose bits 5 to 1 name no entry.
        eac3Header({.fscod = 3, .numblkscod = 3, .acmod = 7}) + frameBody() +
        // Dolby Digital without a bit rate.
        ac3Header({.frmsizecod = 50}) + frameBody() +
        // Accepted: the report ends here.
        eac3Header({}) + frameBody() +
        // Never reported.
        ac3Header({}) + frameBody() + eac3Header({.bsid = 11}) + frameBody();
    EXPECT_EQ(analyse(payload, 2), ddLines(2, 384000, 0, "2/0", 8, 0) +
                                       ddPlusLines(2, 1536, 2, 192000, 0, "2/0", 16, 0) +
                                       ddPlusLines(2, 1536, 6, 0, 0, "3/2", 16, 1) +
                                       ddLines(2, 0, 48000, "2/0", 8, 0) +
                                       ddPlusLines(2, 1536, 6, 384000, 48000, "3/2", 16, 1));
}

TEST(DDinfo, HeaderCutByTheEndOfThePayloadLogsNothing) {
    const Bytes frame = eac3Header({}) + frameBody();
    for (std::int32_t length = -1; length < 7; ++length) {
        SCOPED_TRACE(length);
        // The rest of the header lies in the buffer, but outside the range.
        EXPECT_TRUE(analyse(frame, 0, length).empty());
    }
    EXPECT_EQ(analyse(frame, 0, 7).size(), 4u);
    // A rejected frame followed by a cut one: only the first is reported.
    const Bytes cut = ac3Header({.fscod = 3}) + frameBody() + Bytes{0x0B, 0x77, 0x00, 0x00};
    EXPECT_EQ(analyse(cut), ddLines(0, 384000, 0, "2/0", 8, 0));
}

TEST(DDinfo, TheWindowStartsEmptyAtTheFirstByte) {
    // A payload that opens with the sync word has it found at its second byte.
    EXPECT_EQ(analyse(eac3Header({})).size(), 4u);

    // The byte before the range is not looked at: 0B just before offset and
    // 77 at it do not make a sync word.
    const Bytes header = eac3Header({});
    const Bytes buffer = Bytes{0x00} + header + frameBody();
    const auto size = static_cast<std::int32_t>(buffer.size());
    EXPECT_TRUE(analyse(buffer, 2, size - 2).empty());
    EXPECT_EQ(analyse(buffer, 1, size - 1).size(), 4u);
}

TEST(DDinfo, SyncWordInsideAHeaderIsNotAHeaderByte) {
    // After the sync word: 0B 77 (the 77 completes a sync word and is skipped),
    // then the bytes that are taken as header bytes 2 to 5.
    const Bytes payload = Bytes{0x0B, 0x77, 0x0B, 0x77} +
                          Bytes{0x00,        // byte 2
                                0x1C,        // byte 3: fscod 0, frmsizecod 28
                                8 << 3 | 1,  // byte 4: bsid 8, bsmod 1
                                3 << 5} +    // byte 5: acmod 3
                          frameBody();
    EXPECT_EQ(analyse(payload), ddLines(0, 384000, 48000, "3/0", 8, 1));
}

TEST(DDinfo, ScansOnlyTheGivenRangeOfTheBuffer) {
    const Bytes before = ac3Header({.bsmod = 7}) + frameBody(100);
    const Bytes target = eac3Header({.bsid = 11}) + frameBody(100);
    const Bytes buffer = before + target + ac3Header({}) + frameBody();
    const auto offset = static_cast<std::int32_t>(before.size());
    const auto size = static_cast<std::int32_t>(buffer.size());
    const Lines targetLines = ddPlusLines(9, 1536, 6, 384000, 48000, "3/2", 11, 1);

    struct Case {
        const char* what;
        std::int32_t offset;
        std::int32_t length;
        Lines expected;
    };
    const Case cases[] = {
        {"from the offset", offset, static_cast<std::int32_t>(target.size()), targetLines},
        {"past the end of the buffer", offset, INT32_MAX, targetLines},
        {"before the start of the buffer", -5, 5 + 7, ddLines(9, 384000, 48000, "2/0", 8, 7)},
        {"offset past the end", size, 100, {}},
        {"offset far past the end", INT32_MAX, INT32_MAX, {}},
        {"zero length", offset, 0, {}},
        {"negative length", offset, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(analyse(buffer, c.offset, c.length, 9), c.expected);
    }
}

TEST(DDinfo, RatesComeFromTheStreamTable) {
    StreamTable table;
    table.resetForPass();
    table.AudioSampleRates[0] = 96000;
    table.AudioBitRates[14] = 123000;
    const Bytes payload = ac3Header({}) + frameBody();
    AnalyserInput input;
    input.buffer = payload;
    input.length = static_cast<std::int32_t>(payload.size());
    input.sampleRates = table.AudioSampleRates;
    input.bitRates = table.AudioBitRates;
    EXPECT_EQ(DDinfo(input).lines, ddLines(0, 123000, 96000, "2/0", 8, 0));
}

// Streams made by ffmpeg, compared with what ffprobe says of them.

TEST(DDinfoRealStreams, ReportsWhatFfprobeSeesInTheFirstFrame) {
    if (!sample::haveProgram("ffmpeg") || !sample::haveProgram("ffprobe")) {
        GTEST_SKIP() << "ffmpeg and ffprobe are needed to encode and probe real streams";
    }
    struct Case {
        const char* codec;  // ffmpeg encoder and raw format
        int sampleRate;
        const char* layout;
        const char* bitRate;
    };
    const Case cases[] = {
        {"ac3", 48000, "stereo", "192k"},     {"ac3", 44100, "mono", "96k"},
        {"ac3", 32000, "quad(side)", "256k"}, {"ac3", 48000, "5.1(side)", "448k"},
        {"eac3", 48000, "5.1(side)", "384k"}, {"eac3", 48000, "stereo", "224k"},
        {"eac3", 48000, "2.1", "96k"},
    };
    // acmod and lfeon of each channel layout (A/52 audio coding modes).
    const std::map<std::string, std::pair<std::string, std::string>> modes = {
        {"mono", {"1/0", "0"}},       {"stereo", {"2/0", "0"}},    {"2.1", {"2/0", "1"}},
        {"quad(side)", {"2/2", "0"}}, {"5.1(side)", {"3/2", "1"}},
    };

    sample::TempDir dir("tarnwick_dd");
    for (const Case& c : cases) {
        const std::string what = std::string(c.codec) + " " + c.layout + " " +
                                 std::to_string(c.sampleRate) + " " + c.bitRate;
        SCOPED_TRACE(what);
        const std::string path = dir.file("stream." + std::string(c.codec));
        const auto encoded = sample::runCommand(
            "ffmpeg -v error -nostdin -y -f lavfi -i sine=frequency=440:sample_rate=" +
            std::to_string(c.sampleRate) +
            " -t 0.2 -af aformat=channel_layouts=" + sample::shellQuote(c.layout) + " -c:a " +
            c.codec + " -b:a " + c.bitRate + " -f " + c.codec + " " + sample::shellQuote(path));
        ASSERT_EQ(encoded.status, 0);
        auto probe = test::ffprobeValues(
            path,
            "-read_intervals %+#1 -show_entries "
            "stream=codec_name,sample_rate,channel_layout,bit_rate:packet=size:frame=nb_samples");
        ASSERT_EQ(probe["channel_layout"], c.layout);
        ASSERT_EQ(probe["sample_rate"], std::to_string(c.sampleRate));
        const auto& [mode, lfeon] = modes.at(probe["channel_layout"]);

        // The first 2048 bytes, as the first packet of the stream carries them.
        Bytes payload = sample::readFile(path);
        payload.resize(std::min<std::size_t>(payload.size(), 2048));
        const Lines lines = analyse(payload);

        const std::string rates =
            "   bitrate = " + probe["bit_rate"] + ", sampling rate = " + probe["sample_rate"];
        if (probe["codec_name"] == "eac3") {
            const int blocks = std::stoi(probe["nb_samples"]) / 256;
            EXPECT_EQ(lines, (Lines{"   Stream 0 is Dolby Digital Plus",
                                    "   frame size = " + probe["size"] +
                                        ", number of blocks per frame = " + std::to_string(blocks),
                                    rates, "   mode = " + mode + ", bsid = 16, lfe on =" + lfeon}));
        } else {
            ASSERT_EQ(probe["codec_name"], "ac3");
            ASSERT_EQ(lines.size(), 3u);
            EXPECT_EQ(lines[0], "   Stream 0 is Dolby Digital");
            EXPECT_EQ(lines[1], rates);
            // ffprobe does not show bsmod; the encoder writes 0, main audio.
            EXPECT_EQ(lines[2], "   mode = " + mode + ", bsid = 8, bsmod =0");
        }
    }
}

}  // namespace
}  // namespace tarnwick
