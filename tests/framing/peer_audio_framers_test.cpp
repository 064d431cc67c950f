// The audio and subtitle framers against the peers: each stream that ffmpeg
// encodes (or our builders make) goes once through mkvmerge and once
// through its framer and our Matroska writer; ffmpeg must read the same
// frame payloads at the same times from both files, and mkvmerge the same
// track settings. LPCM has no elementary stream file mkvmerge takes: the
// samples ffmpeg decodes from our file must be those it decodes from the
// program stream.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/bit_reader.h"
#include "base/bit_writer.h"
#include "base/file_io.h"
#include "matroska/matroska_writer.h"
#include "sample/command.h"
#include "sample/evo_builder.h"
#include "sample/lpcm_builder.h"
#include "sample/sample_subpictures.h"
#include "sample/subpicture_packets.h"
#include "subtitles/subpicture_to_pgs.h"
#include "tests/framing/audio_frames.h"
#include "tests/framing/framer_run.h"
#include "tests/matroska/matroska_view.h"
#include "tests/support/mux_inputs.h"
#include "tests/support/parser_run.h"

namespace tarnwick::framing::test {
namespace {

using sample::shellQuote;
using sample::operator+=;
using tarnwick::test::runFfmpeg;

// One packet of a frame read by ffmpeg: time in ms, size, MD5 of the payload.
struct PeerPacket {
    std::int64_t ptsMs = 0;
    std::size_t size = 0;
    std::string md5;
};

std::vector<PeerPacket> framemd5(const std::string& path) {
    const auto result = sample::runCommand("ffmpeg -nostdin -v fatal -i " + shellQuote(path) +
                                           " -map 0:0 -c copy -f framemd5 -");
    EXPECT_EQ(result.status, 0) << path;
    std::vector<PeerPacket> packets;
    std::istringstream lines(result.output);
    std::string line;
    // The times are in units of the stream's time base: "#tb 0: 1/1000".
    double unitMs = 1;
    while (std::getline(lines, line)) {
        if (line.starts_with("#tb 0:")) {
            const auto slash = line.find('/');
            unitMs =
                std::stod(line.substr(6, slash - 6)) * 1000 / std::stod(line.substr(slash + 1));
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // stream, dts, pts, duration, size, hash
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        while (std::getline(parts, field, ',')) {
            fields.push_back(field.substr(field.find_first_not_of(' ')));
        }
        if (fields.size() == 6) {
            packets.push_back({std::llround(static_cast<double>(std::stoll(fields[2])) * unitMs),
                               std::stoul(fields[4]), fields[5]});
        }
    }
    return packets;
}

nlohmann::json firstTrack(const std::string& path) {
    const auto result = sample::runCommand("mkvmerge -J " + shellQuote(path));
    const auto json = nlohmann::json::parse(result.output, nullptr, false);
    EXPECT_FALSE(json.is_discarded());
    return json.is_discarded() ? nlohmann::json{} : json["tracks"][0];
}

// A track property as JSON text, "absent" when mkvmerge gives none.
std::string propertyText(const nlohmann::json& track, const char* name) {
    const auto properties = track.find("properties");
    if (properties == track.end() || !properties->contains(name)) {
        return "absent";
    }
    return (*properties)[name].dump();
}

// The framer's blocks in a file of one track.
void writeMkv(const std::string& path, const FramerOutput& out) {
    ASSERT_TRUE(out.track);
    matroska::MatroskaWriter writer(std::make_unique<OutputFile>(path),
                                    matroska::SegmentInfo{"Peer test", "Tarnwick"});
    matroska::TrackSettings track = *out.track;
    track.number = 1;
    writer.addTrack(track);
    for (const FramedBlock& block : out.blocks) {
        std::optional<std::int64_t> duration;
        if (block.durationNs != 0) {
            duration = block.durationNs;
        }
        writer.addFrame(1, block.timeNs, block.bytes, block.keyFrame, duration);
    }
    writer.finish();
}

// An elementary stream handed over in packets of 2000 bytes, a stamp of 0
// on the first.
FramerOutput frameStream(const StreamCoding& coding, const Bytes& stream) {
    std::vector<TestPacket> packets;
    for (std::size_t at = 0; at < stream.size(); at += 2000) {
        TestPacket packet;
        if (at == 0) {
            packet.pts = 0;
        }
        packet.payload.assign(
            stream.begin() + static_cast<std::ptrdiff_t>(at),
            stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), at + 2000)));
        packets.push_back(std::move(packet));
    }
    return runFramer(coding, packets, 777);
}

class PeerAudioFramers : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* program : {"mkvmerge", "ffmpeg"}) {
            if (!sample::haveProgram(program)) {
                GTEST_SKIP() << program
                             << " is not installed; scripts/install-deps.sh test "
                                "installs mkvtoolnix and ffmpeg";
            }
        }
    }

    // Both files of one elementary stream, read by ffmpeg and mkvmerge.
    void compareWithMkvmerge(const std::string& source, const StreamCoding& coding,
                             const char* codecId) {
        const std::string theirs = dir.file("mkvmerge.mkv");
        const std::string ours = dir.file("ours.mkv");
        const auto merged = sample::runCommand("mkvmerge -q --disable-lacing -o " +
                                               shellQuote(theirs) + " " + shellQuote(source));
        ASSERT_EQ(merged.status, 0) << merged.output;
        const FramerOutput out = frameStream(coding, sample::readFile(source));
        EXPECT_TRUE(out.warnings.empty()) << out.warnings.front();
        writeMkv(ours, out);

        const auto expected = framemd5(theirs);
        const auto got = framemd5(ours);
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t n = 0; n < got.size(); ++n) {
            EXPECT_EQ(got[n].md5, expected[n].md5) << "frame " << n;
            EXPECT_EQ(got[n].size, expected[n].size) << "frame " << n;
            EXPECT_LE(std::abs(got[n].ptsMs - expected[n].ptsMs), 1) << "frame " << n;
        }
        // Key frames where mkvmerge has them (TrueHD: at the major syncs).
        const auto theirBlocks = tarnwick::test::viewMatroska(sample::readFile(theirs)).blocks;
        const auto ourBlocks = tarnwick::test::viewMatroska(sample::readFile(ours)).blocks;
        ASSERT_EQ(ourBlocks.size(), theirBlocks.size());
        for (std::size_t n = 0; n < ourBlocks.size(); ++n) {
            EXPECT_EQ(ourBlocks[n].keyFrame, theirBlocks[n].keyFrame) << "block " << n;
        }
        const auto theirTrack = firstTrack(theirs);
        const auto ourTrack = firstTrack(ours);
        EXPECT_EQ(ourTrack["properties"]["codec_id"], codecId);
        EXPECT_EQ(theirTrack["properties"]["codec_id"], codecId);
        for (const char* property :
             {"audio_channels", "audio_sampling_frequency", "audio_bits_per_sample"}) {
            EXPECT_EQ(propertyText(ourTrack, property), propertyText(theirTrack, property))
                << property;
        }
    }

    // ffmpeg's decode of a file's audio as 32-bit samples.
    Bytes decodeS32(const std::string& path) {
        const std::string raw = dir.file("decoded.raw");
        runFfmpeg("-i " + shellQuote(path) + " -map 0:a:0 -f s32le -c:a pcm_s32le " +
                  shellQuote(raw));
        return sample::readFile(raw);
    }

    sample::TempDir dir{"tarnwick_peer_audio_framers"};
};

TEST_F(PeerAudioFramers, CodedAudioFromFfmpegGivesMkvmergesFrames) {
    const struct {
        const char* name;
        const char* arguments;
        AudioCoding coding;
        const char* codecId;
    } cases[] = {
        {"AC-3 stereo", "-ac 2 -c:a ac3 -b:a 192k -f ac3", AudioCoding::DolbyDigital, "A_AC3"},
        // At 44.1 kHz frames alternate between two sizes.
        {"AC-3 5.1 at 44.1 kHz", "-ar 44100 -ac 6 -c:a ac3 -b:a 384k -f ac3",
         AudioCoding::DolbyDigital, "A_AC3"},
        {"E-AC-3 5.1", "-ac 6 -c:a eac3 -b:a 384k -f eac3", AudioCoding::DolbyDigitalPlus,
         "A_EAC3"},
        {"DTS 5.1", "-ac 6 -c:a dca -strict -2 -f dts", AudioCoding::DtsHd, "A_DTS"},
        {"TrueHD 5.1", "-ac 6 -c:a truehd -strict -2 -f truehd", AudioCoding::Mlp, "A_TRUEHD"},
        {"MLP stereo at 96 kHz", "-ar 96000 -ac 2 -c:a mlp -strict -2 -f mlp", AudioCoding::Mlp,
         "A_MLP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = dir.file("source");
        runFfmpeg("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 " +
                  std::string(c.arguments) + " " + shellQuote(source));
        compareWithMkvmerge(source, {StreamKind::Audio, VideoCoding::Mpeg2, c.coding}, c.codecId);
    }
}

// An independent E-AC-3 frame made dependent (strmtyp 1), with or without a
// channel map: the header's bits up to the channel map flag, the flag and
// the map, the rest of the frame, padded to whole 16-bit words, its size
// field set anew.
Bytes asDependent(const Bytes& frame, std::optional<std::uint16_t> chanmap) {
    BitReader in(frame);
    std::size_t consumed = 0;
    const auto take = [&in, &consumed](int bits) {
        consumed += static_cast<std::size_t>(bits);
        return in.bits(bits);
    };
    BitWriter out;
    out.putBits(16, take(16));  // sync word
    take(2);
    out.putBits(2, 1);  // strmtyp: dependent
    out.putBits(3, take(3));
    take(11);
    out.putBits(11, 0);       // frmsiz, set below
    out.putBits(4, take(4));  // fscod, numblkscod
    const std::uint32_t acmod = take(3);
    out.putBits(3, acmod);
    out.putBits(11, take(11));  // lfeon, bsid, dialnorm
    const auto copyFlagged = [&take, &out](int bits) {
        const std::uint32_t flag = take(1);
        out.putBits(1, flag);
        if (flag != 0) {
            out.putBits(bits, take(bits));
        }
    };
    copyFlagged(8);  // compr
    if (acmod == 0) {
        out.putBits(5, take(5));
        copyFlagged(8);
    }
    out.putBit(chanmap.has_value());
    if (chanmap) {
        out.putBits(16, *chanmap);
    }
    while (consumed < frame.size() * 8) {
        out.putBits(1, take(1));
    }
    while (out.bitCount() % 16 != 0) {
        out.putBits(1, 0);
    }
    Bytes bytes = out.bytes();
    const std::size_t words = bytes.size() / 2 - 1;
    bytes[2] = static_cast<std::uint8_t>((bytes[2] & 0xF8) | (words >> 8));
    bytes[3] = static_cast<std::uint8_t>(words);
    return bytes;
}

std::vector<Bytes> syncFrames(const Bytes& stream, bool enhanced) {
    std::vector<Bytes> frames;
    for (std::size_t at = 0; at + 6 <= stream.size();) {
        std::size_t size = 0;
        if (enhanced) {
            size = ((static_cast<std::size_t>(stream[at + 2] & 7) << 8 | stream[at + 3]) + 1) * 2;
        } else {
            const int bitRates[] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                    192, 224, 256, 320, 384, 448, 512, 576, 640};
            size = static_cast<std::size_t>(bitRates[(stream[at + 4] & 0x3F) / 2]) * 4;  // 48 kHz
        }
        frames.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at),
                            stream.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    return frames;
}

// A Dolby Digital core with the extension of a Dolby Digital Plus stream:
// an AC-3 frame, then a dependent E-AC-3 frame, over and over. mkvmerge
// makes one E-AC-3 track of blocks of both; a channel map adds its channels.
TEST_F(PeerAudioFramers, ADolbyDigitalCoreWithDependentFramesIsOneEac3Track) {
    const std::string core = dir.file("core.ac3");
    const std::string extension = dir.file("extension.eac3");
    runFfmpeg(
        "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -ac 6 -c:a ac3 "
        "-b:a 448k -f ac3 " +
        shellQuote(core));
    runFfmpeg(
        "-f lavfi -i sine=frequency=660:sample_rate=48000:duration=1 -ac 2 -c:a eac3 "
        "-f eac3 " +
        shellQuote(extension));
    const auto coreFrames = syncFrames(sample::readFile(core), false);
    const auto extensionFrames = syncFrames(sample::readFile(extension), true);
    ASSERT_EQ(coreFrames.size(), extensionFrames.size());
    for (const std::optional<std::uint16_t> chanmap :
         {std::optional<std::uint16_t>{}, std::optional<std::uint16_t>{0x0200}}) {
        SCOPED_TRACE(chanmap ? "the rear pair mapped" : "no channel map");
        Bytes stream;
        for (std::size_t n = 0; n < coreFrames.size(); ++n) {
            stream += coreFrames[n];
            stream += asDependent(extensionFrames[n], chanmap);
        }
        const std::string source = dir.file("combined.eac3");
        sample::writeFile(source, stream);
        compareWithMkvmerge(source,
                            {StreamKind::Audio, VideoCoding::Mpeg2, AudioCoding::DolbyDigitalPlus},
                            "A_EAC3");
        EXPECT_EQ(firstTrack(dir.file("ours.mkv"))["properties"]["audio_channels"],
                  chanmap ? 8 : 6);
    }
}

// The framer fed as the demux pass feeds it: the payload chunks of the
// program stream's audio, each packet started with its own PTS (when its
// header has one) and substream header.
FramerOutput frameProgramStream(const StreamCoding& coding, const Bytes& stream) {
    const auto parsed = tarnwick::test::runParser(stream, {}, PassMode::Demux);
    std::vector<TestPacket> packets;
    for (const PayloadChunk& chunk : parsed.chunks) {
        if (chunk.audioSlot != 0 ||
            (chunk.kind != PayloadKind::Audio && chunk.kind != PayloadKind::PrivateStream1)) {
            continue;
        }
        if (chunk.startsPacket || packets.empty()) {
            TestPacket packet;
            if (chunk.packetHasPts) {
                packet.pts = chunk.packetPts;
            }
            packet.substreamHeader.assign(
                chunk.substreamHeader.begin(),
                chunk.substreamHeader.begin() + chunk.substreamHeaderLength);
            packets.push_back(std::move(packet));
        }
        packets.back().payload.insert(packets.back().payload.end(), stream.begin() + chunk.offset,
                                      stream.begin() + chunk.offset + chunk.length);
    }
    return runFramer(coding, packets, 4096);
}

// ffmpeg's program streams (a PTS on each packet in which a frame starts),
// read by mkvmerge and by the parser and the framer: the same frames, at the
// same times from the first.
TEST_F(PeerAudioFramers, ProgramStreamsFromFfmpegGiveMkvmergesFramesAndTimes) {
    const struct {
        const char* name;
        const char* arguments;
        AudioCoding coding;
    } cases[] = {
        {"AC-3 5.1", "-ac 6 -c:a ac3 -b:a 448k", AudioCoding::DolbyDigital},
        {"AC-3 stereo at 44.1 kHz", "-ar 44100 -ac 2 -c:a ac3 -b:a 160k",
         AudioCoding::DolbyDigital},
        {"DTS 5.1", "-ac 6 -c:a dca -strict -2", AudioCoding::DtsHd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = dir.file("source.vob");
        runFfmpeg("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 " +
                  std::string(c.arguments) + " -f vob " + shellQuote(source));
        const std::string theirs = dir.file("mkvmerge.mkv");
        const std::string ours = dir.file("ours.mkv");
        const auto merged = sample::runCommand("mkvmerge -q --disable-lacing -o " +
                                               shellQuote(theirs) + " " + shellQuote(source));
        ASSERT_EQ(merged.status, 0) << merged.output;
        const FramerOutput out = frameProgramStream(
            {StreamKind::Audio, VideoCoding::Mpeg2, c.coding}, sample::readFile(source));
        EXPECT_TRUE(out.warnings.empty()) << out.warnings.front();
        writeMkv(ours, out);
        const auto expected = framemd5(theirs);
        const auto got = framemd5(ours);
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t n = 0; n < got.size(); ++n) {
            EXPECT_EQ(got[n].md5, expected[n].md5) << "frame " << n;
            EXPECT_LE(
                std::abs((got[n].ptsMs - got[0].ptsMs) - (expected[n].ptsMs - expected[0].ptsMs)),
                1)
                << "frame " << n;
        }
    }
}

// ffmpeg's own pcm_dvd program streams: its decode of our track is its
// decode of the program stream.
TEST_F(PeerAudioFramers, LpcmFromFfmpegsProgramStreamsDecodesAlike) {
    for (const char* sampleFormat : {"s16", "s32"}) {
        SCOPED_TRACE(sampleFormat);
        const std::string source = dir.file("lpcm.vob");
        runFfmpeg(
            "-f lavfi -i \"aevalsrc=exprs='0.5*sin(2*PI*440*t)+0.01*random(0)|"
            "0.4*sin(2*PI*660*t)|0.3*sin(2*PI*220*t)|0.1*random(1)|"
            "-0.3*sin(2*PI*880*t)|0.2*sin(2*PI*990*t)':s=48000:d=1.5:c=5.1\" "
            "-c:a pcm_dvd -sample_fmt " +
            std::string(sampleFormat) + " -f vob " + shellQuote(source));
        const FramerOutput out = frameProgramStream(
            {StreamKind::Audio, VideoCoding::Mpeg2, AudioCoding::Lpcm}, sample::readFile(source));
        EXPECT_TRUE(out.warnings.empty()) << out.warnings.front();
        const std::string ours = dir.file("lpcm.mkv");
        writeMkv(ours, out);
        const Bytes expected = decodeS32(source);
        EXPECT_EQ(expected.size(), std::size_t{48000} * 3 / 2 * 6 * 4);
        EXPECT_TRUE(decodeS32(ours) == expected);
    }
}

// ffmpeg writes no DTS-HD: its core frames, each followed by an extension
// substream frame of our own, are what mkvmerge puts in one block each.
TEST_F(PeerAudioFramers, DtsHdExtensionSubstreamsGoWithTheirCoreFrames) {
    const std::string core = dir.file("core.dts");
    runFfmpeg(
        "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -ac 6 -c:a dca "
        "-strict -2 -f dts " +
        shellQuote(core));
    const Bytes coreStream = sample::readFile(core);
    Bytes stream;
    std::size_t frames = 0;
    for (std::size_t at = 0; at + 8 <= coreStream.size(); ++frames) {
        // FSIZE: 14 bits from bit 46 of the frame.
        const std::size_t size =
            (static_cast<std::size_t>(coreStream[at + 5] & 0x03) << 12 |
             static_cast<std::size_t>(coreStream[at + 6]) << 4 | coreStream[at + 7] >> 4) +
            1;
        stream.insert(stream.end(), coreStream.begin() + static_cast<std::ptrdiff_t>(at),
                      coreStream.begin() + static_cast<std::ptrdiff_t>(at + size));
        // Zeros after its header: mkvmerge reads the asset descriptors.
        stream += dtsExtension(100 + 4 * (frames % 3), 0);
        at += size;
    }
    const std::string source = dir.file("core_and_extension.dts");
    sample::writeFile(source, stream);
    // ffmpeg's decoder stops at the made-up extension when it probes
    // mkvmerge's file: the blocks are read here instead.
    const std::string theirs = dir.file("mkvmerge.mkv");
    const std::string ours = dir.file("ours.mkv");
    const auto merged = sample::runCommand("mkvmerge -q --disable-lacing -o " + shellQuote(theirs) +
                                           " " + shellQuote(source));
    ASSERT_EQ(merged.status, 0) << merged.output;
    const FramerOutput out =
        frameStream({StreamKind::Audio, VideoCoding::Mpeg2, AudioCoding::DtsHd}, stream);
    EXPECT_TRUE(out.warnings.empty());
    writeMkv(ours, out);
    const auto theirView = tarnwick::test::viewMatroska(sample::readFile(theirs));
    const auto ourView = tarnwick::test::viewMatroska(sample::readFile(ours));
    const auto& expected = theirView.blocks;
    const auto& got = ourView.blocks;
    ASSERT_EQ(expected.size(), frames);
    ASSERT_EQ(got.size(), expected.size());
    // The view's times are in units of each file's timestamp scale.
    const auto ns = [](const tarnwick::test::MatroskaView& view, std::size_t n) {
        return static_cast<double>(view.blocks[n].timeMs) *
               static_cast<double>(view.timestampScale);
    };
    for (std::size_t n = 0; n < got.size(); ++n) {
        EXPECT_EQ(got[n].frame, expected[n].frame) << "block " << n;
        EXPECT_LE(std::abs(ns(ourView, n) - ns(theirView, n)), 1e6) << "block " << n;
    }
    EXPECT_EQ(propertyText(firstTrack(ours), "audio_channels"),
              propertyText(firstTrack(theirs), "audio_channels"));
}

// Subpictures against mkvmerge's reading of the .sup file that the PGS
// converter writes of the same packets.
TEST_F(PeerAudioFramers, SubpicturesGiveTheBlocksMkvmergeMakesOfTheSupFile) {
    std::vector<sample::TimedUnit> units;
    for (int n = 0; n < 4; ++n) {
        units.push_back({sample::subpictureUnit(sample::sampleSubpictureContent(n, 1)),
                         90000 + 270000ull * static_cast<unsigned>(n)});
    }
    std::vector<TestPacket> packets;
    for (const auto& packet :
         sample::subpicturePackets(units, sample::PtsPlacement::FirstPacket, 2019)) {
        packets.push_back(
            {packet.pts ? std::optional(static_cast<std::uint32_t>(*packet.pts)) : std::nullopt,
             packet.payload,
             {}});
    }
    Bytes sup;
    subtitles::SubpictureToPgs converter(
        [&sup](std::span<const std::uint8_t> bytes) {
            sup.insert(sup.end(), bytes.begin(), bytes.end());
        },
        {});
    for (const TestPacket& packet : packets) {
        converter.startPacket(packet.pts);
        converter.addPayload(packet.payload);
    }
    converter.finish();
    const std::string source = dir.file("subtitles.sup");
    sample::writeFile(source, sup);

    const std::string theirs = dir.file("mkvmerge.mkv");
    const std::string ours = dir.file("ours.mkv");
    const auto merged =
        sample::runCommand("mkvmerge -q -o " + shellQuote(theirs) + " " + shellQuote(source));
    ASSERT_EQ(merged.status, 0) << merged.output;
    const FramerOutput out = runFramer(
        {StreamKind::Subpicture, VideoCoding::Mpeg2, AudioCoding::DolbyDigital}, packets, 1000);
    writeMkv(ours, out);
    const auto expected = framemd5(theirs);
    const auto got = framemd5(ours);
    ASSERT_EQ(expected.size(), 8u);  // a picture and its clearing for each unit
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t n = 0; n < got.size(); ++n) {
        EXPECT_EQ(got[n].md5, expected[n].md5) << "display set " << n;
        EXPECT_LE(std::abs(got[n].ptsMs - expected[n].ptsMs), 1) << "display set " << n;
    }
    EXPECT_EQ(firstTrack(ours)["properties"]["codec_id"], "S_HDMV/PGS");
}

// ffmpeg decodes the same samples from our A_PCM/INT/LIT track as from the
// program stream with its pcm_dvd decoder.
TEST_F(PeerAudioFramers, LpcmSamplesEqualFfmpegsDecodeOfTheProgramStream) {
    const LpcmFormat formats[] = {{16, 48000, 2}, {20, 48000, 2}, {24, 48000, 2}, {16, 96000, 6},
                                  {20, 96000, 6}, {24, 48000, 6}, {24, 96000, 2}};
    for (const LpcmFormat& format : formats) {
        SCOPED_TRACE(describe(format));
        // 1.3 s: the last frame is shorter.
        const auto samples = sample::lpcmTestSamples(
            format.bitsPerSample,
            static_cast<std::size_t>(format.channels * format.sampleRate) * 13 / 10, 7);
        const Bytes header = sample::lpcmHeader(format);
        const Bytes payload = sample::lpcmPayload(format, samples, format.channels > 2 ? 4 : 0);
        const std::string source = dir.file("lpcm.vob");
        sample::writeFile(source, sample::lpcmProgramStream(header, payload));

        std::vector<TestPacket> packets;
        for (std::size_t at = 0; at < payload.size(); at += 1999) {
            packets.push_back({at == 0 ? std::optional<std::uint32_t>(0) : std::nullopt,
                               Bytes(payload.begin() + static_cast<std::ptrdiff_t>(at),
                                     payload.begin() + static_cast<std::ptrdiff_t>(
                                                           std::min(payload.size(), at + 1999))),
                               header});
        }
        const FramerOutput out =
            runFramer({StreamKind::Audio, VideoCoding::Mpeg2, AudioCoding::Lpcm}, packets, 4096);
        EXPECT_TRUE(out.warnings.empty());
        const std::string ours = dir.file("lpcm.mkv");
        writeMkv(ours, out);

        const Bytes expected = decodeS32(source);
        const Bytes got = decodeS32(ours);
        EXPECT_EQ(got.size(), samples.size() * 4);
        EXPECT_TRUE(got == expected) << got.size() << " bytes vs " << expected.size();
        const auto track = firstTrack(ours);
        EXPECT_EQ(track["properties"]["audio_channels"], format.channels);
        EXPECT_EQ(track["properties"]["audio_sampling_frequency"], format.sampleRate);
    }
}

}  // namespace
}  // namespace tarnwick::framing::test
