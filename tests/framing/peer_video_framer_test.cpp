// The video framers against mkvmerge: the same elementary stream muxed by
// mkvmerge and by a framer with the Matroska writer must give ffmpeg the
// very same frames, with the same key frames, private data and times.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "framing/framers.h"
#include "matroska/element_ids.h"
#include "matroska/matroska_writer.h"
#include "sample/command.h"
#include "sample/encoded_piece.h"
#include "sample/encoded_sample.h"
#include "sample/evo_builder.h"
#include "sample/sample_disc.h"
#include "sample/vc1_headers.h"
#include "tests/framing/video_feed.h"
#include "tests/matroska/matroska_view.h"

namespace tarnwick::framing {
namespace {

using sample::shellQuote;
using test::Bytes;

// The frames a framer hands over, kept until its track is known.
struct FramedStream {
    std::vector<test::KeptFrame> frames;
    std::optional<matroska::TrackSettings> track;
    std::vector<std::string> warnings;
};

FramedStream frame(VideoCoding coding, const std::vector<test::VideoPacket>& packets) {
    test::VideoOutput output;
    const auto framer = makeFramer({StreamKind::Video, coding, AudioCoding::DolbyDigital},
                                   test::keepFrames(output), test::keepWarnings(output));
    test::feed(*framer, packets, 4096);
    return {output.frames, framer->track(), output.warnings};
}

void writeMatroska(const std::string& path, const FramedStream& stream) {
    matroska::MatroskaWriter writer(std::make_unique<OutputFile>(path), {"Peer test"});
    matroska::TrackSettings track = *stream.track;
    track.number = 1;
    writer.addTrack(track);
    for (const test::KeptFrame& frame : stream.frames) {
        writer.addFrame(1, frame.timeNs, frame.bytes, frame.keyFrame);
    }
    writer.finish();
}

// What a reader finds of the file's first track.
struct TrackView {
    Bytes codecPrivate;
    std::vector<std::int64_t> timesMs;  // from the first block's
    std::vector<bool> keys;
    std::vector<std::string> frameHashes;  // ffmpeg's size and MD5 of each packet
};

std::vector<std::string> frameHashes(const std::string& path) {
    const auto run = sample::runCommand("ffmpeg -nostdin -v error -i " + shellQuote(path) +
                                        " -map 0:0 -c copy -copyinkf -f framemd5 -");
    EXPECT_EQ(run.status, 0) << path;
    std::vector<std::string> hashes;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // "0, dts, pts, duration, size, hash": the last two.
        std::size_t comma = line.size();
        for (int n = 0; n < 2; ++n) {
            comma = line.rfind(',', comma - 1);
        }
        hashes.push_back(line.substr(comma + 1));
    }
    return hashes;
}

TrackView viewTrack(const std::string& path) {
    namespace view_ = tarnwick::test;
    const view_::MatroskaView view = view_::viewMatroska(sample::readFile(path));
    TrackView track;
    const auto tracks = view.topLevelElement(matroska::kTracks);
    EXPECT_TRUE(tracks);
    if (tracks) {
        const auto entry = view_::ebmlChild(view.file, *tracks, matroska::kTrackEntry);
        if (entry) {
            if (const auto data = view_::ebmlChild(view.file, *entry, matroska::kCodecPrivate)) {
                track.codecPrivate = view_::ebmlBinary(view.file, *data);
            }
        }
    }
    for (const view_::ViewBlock& block : view.blocks) {
        track.timesMs.push_back(block.timeMs - view.blocks.front().timeMs);
        track.keys.push_back(block.keyFrame);
    }
    track.frameHashes = frameHashes(path);
    return track;
}

void expectSameTrack(const TrackView& ours, const TrackView& theirs, bool compareTimes) {
    EXPECT_EQ(ours.codecPrivate, theirs.codecPrivate);
    EXPECT_EQ(ours.frameHashes, theirs.frameHashes);
    EXPECT_FALSE(ours.frameHashes.empty());
    EXPECT_EQ(ours.keys, theirs.keys);
    if (compareTimes) {
        ASSERT_EQ(ours.timesMs.size(), theirs.timesMs.size());
        for (std::size_t n = 0; n < ours.timesMs.size(); ++n) {
            // Both round to the millisecond, from 90 kHz ticks or not.
            EXPECT_NEAR(ours.timesMs[n], theirs.timesMs[n], 1) << n;
        }
    }
}

std::string mkvmerge(const sample::TempDir& folder, const std::string& source,
                     const std::string& options = "") {
    const std::string out = folder.file("mkvmerge.mkv");
    const auto run = sample::runCommand("mkvmerge -q -o " + shellQuote(out) + " " + options + " " +
                                        shellQuote(source));
    EXPECT_LE(run.status, 1) << "mkvmerge failed on " << source;  // 1: warnings only
    return out;
}

// The encoder's packets, each with its own PTS on the 90 kHz clock from 1 s on.
std::vector<test::VideoPacket> packetsOf(const sample::EncodedPiece& piece) {
    std::vector<test::VideoPacket> packets;
    for (const sample::EncodedFrame& frame : piece.frames) {
        const std::int64_t ticks =
            frame.pts * 90000 * piece.timeBaseNumerator / piece.timeBaseDenominator;
        packets.push_back({static_cast<std::uint32_t>(90000 + ticks), piece.frameBytes(frame)});
    }
    return packets;
}

class PeerVideoFramers : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* program : {"ffmpeg", "mkvmerge"}) {
            if (!sample::haveProgram(program)) {
                GTEST_SKIP() << program << " is not installed";
            }
        }
    }

    // An ffmpeg-made stream through mkvmerge and through the framer, fed
    // packet by packet with their PTS, then in packets of 2000 bytes with
    // one PTS at the start: the frames' bytes must not change, nor their
    // times where the framer can tell them without PTS.
    void compareEncoded(VideoCoding coding, const std::string& encoder,
                        const std::string& arguments, const std::string& format,
                        bool timedWithoutPts) {
        try {
            sample::requireFfmpegEncoders({encoder});
        } catch (const std::exception& e) {
            GTEST_SKIP() << e.what();
        }
        const sample::EncodedPiece piece =
            sample::encodePiece(folder.path(), "piece", arguments, format);
        const TrackView theirs = viewTrack(mkvmerge(folder, folder.file("piece." + format)));
        const FramedStream framed = frame(coding, packetsOf(piece));
        ASSERT_TRUE(framed.track);
        EXPECT_TRUE(framed.warnings.empty()) << ::testing::PrintToString(framed.warnings);
        writeMatroska(folder.file("ours.mkv"), framed);
        expectSameTrack(viewTrack(folder.file("ours.mkv")), theirs, true);

        const FramedStream cut = frame(coding, test::cutIntoPackets(piece.bytes, 2000, 90000));
        writeMatroska(folder.file("cut.mkv"), cut);
        expectSameTrack(viewTrack(folder.file("cut.mkv")), theirs, timedWithoutPts);
    }

    sample::TempDir folder{"tarnwick-peer-video"};
};

TEST_F(PeerVideoFramers, Mpeg2AsMkvmergeMuxesIt) {
    compareEncoded(
        VideoCoding::Mpeg2, "mpeg2video",
        "-f lavfi -i testsrc=size=720x576:rate=25 -t 3 -map 0:v -c:v mpeg2video -g 12 -bf 2 "
        "-aspect 16:9 -b:v 2M",
        "mpeg2video", true);
}

TEST_F(PeerVideoFramers, InterlacedMpeg2AsMkvmergeMuxesIt) {
    compareEncoded(
        VideoCoding::Mpeg2, "mpeg2video",
        "-f lavfi -i testsrc=size=720x480:rate=30000/1001 -t 2 -map 0:v -c:v mpeg2video -g 15 "
        "-bf 2 -flags +ilme+ildct -top 1 -aspect 4:3 -color_primaries smpte170m "
        "-color_trc smpte170m -colorspace smpte170m",
        "mpeg2video", true);
}

TEST_F(PeerVideoFramers, H264AsMkvmergeMuxesIt) {
    compareEncoded(
        VideoCoding::H264, "libx264",
        "-f lavfi -i testsrc=size=1280x720:rate=24000/1001 -t 3 -map 0:v -pix_fmt yuv420p "
        "-c:v libx264 -preset veryfast -bf 3 "
        "-x264-params keyint=24:min-keyint=24:open-gop=1:scenecut=0 "
        "-bsf:v h264_metadata=aud=insert",
        "h264", false);
}

// The payload of each packet of the stream with this id, with the PTS of its
// header: a program stream as the sample disc writes it.
std::vector<test::VideoPacket> streamPackets(const Bytes& file, std::uint8_t streamId) {
    std::vector<test::VideoPacket> packets;
    std::size_t at = 0;
    while (at + 14 <= file.size()) {
        if (file[at] != 0 || file[at + 1] != 0 || file[at + 2] != 1) {
            ++at;
            continue;
        }
        const std::uint8_t code = file[at + 3];
        if (code == 0xBA) {
            at += 14 + (file[at + 13] & 0x07);
            continue;
        }
        if (code < 0xBB) {
            at += 4;
            continue;
        }
        const std::size_t length = std::size_t{file[at + 4]} << 8 | file[at + 5];
        if (code == streamId) {
            test::VideoPacket packet;
            const std::uint8_t* pts = &file[at + 9];
            if ((file[at + 7] & 0x80) != 0) {
                packet.pts = static_cast<std::uint32_t>(
                    (std::uint64_t{pts[0] & 0x0Eu} << 29) | (std::uint64_t{pts[1]} << 22) |
                    (std::uint64_t{pts[2] & 0xFEu} << 14) | (std::uint64_t{pts[3]} << 7) |
                    (pts[4] >> 1));
            }
            const std::size_t payload = at + 9 + file[at + 8];
            packet.payload.assign(file.begin() + static_cast<std::ptrdiff_t>(payload),
                                  file.begin() + static_cast<std::ptrdiff_t>(at + 6 + length));
            packets.push_back(std::move(packet));
        }
        at += 6 + length;
    }
    return packets;
}

TEST_F(PeerVideoFramers, Vc1OfTheSampleDiscAsMkvmergeMuxesIt) {
    const sample::SampleDisc disc = sample::writeSampleDisc(folder.path() / "disc", 4);
    const std::string evo = disc.feature1.string();
    // mkvmerge reads the program stream itself, with its time stamps.
    const TrackView theirs = viewTrack(mkvmerge(folder, evo, "-A -S -B -M"));
    const FramedStream framed = frame(VideoCoding::Vc1, streamPackets(sample::readFile(evo), 0xFD));
    ASSERT_TRUE(framed.track);
    EXPECT_TRUE(framed.warnings.empty()) << ::testing::PrintToString(framed.warnings);
    writeMatroska(folder.file("ours.mkv"), framed);
    expectSameTrack(viewTrack(folder.file("ours.mkv")), theirs, true);
}

TEST_F(PeerVideoFramers, H264OfTheEncodedSampleDiscAsMkvmergeMuxesIt) {
    sample::SampleDisc disc;
    try {
        disc = sample::writeEncodedSampleDisc(folder.path() / "disc", 2, 2);
    } catch (const std::runtime_error& e) {
        GTEST_SKIP() << e.what();
    }
    const std::string evo = disc.feature1.string();
    const TrackView theirs = viewTrack(mkvmerge(folder, evo, "-A -S -B -M"));
    const FramedStream framed =
        frame(VideoCoding::H264, streamPackets(sample::readFile(evo), 0xE2));
    ASSERT_TRUE(framed.track);
    EXPECT_TRUE(framed.warnings.empty()) << ::testing::PrintToString(framed.warnings);
    writeMatroska(folder.file("ours.mkv"), framed);
    expectSameTrack(viewTrack(folder.file("ours.mkv")), theirs, true);
}

// Groups of I P B B P B B in decoding order, each packet with the PTS of
// when its frame is shown: the B frames' come before the anchor's ahead.
Bytes vc1WithBFrames() {
    const sample::StreamSpec video{0xFD, std::nullopt, 0x55};
    const char* types = "IPBBPBB";
    const int shown[] = {0, 3, 1, 2, 6, 4, 5};
    sample::EvoMuxer muxer;
    std::uint32_t seed = 1;
    for (int n = 0; n < 28; ++n) {
        if (n % 7 == 0) {
            muxer.addNavigationPack(0, 1, {0xFD});
        }
        // PTYPE and RPTFRM 0, then data without a zero byte.
        const char type = types[n % 7];
        Bytes picture = {static_cast<std::uint8_t>(type == 'I' ? 0xC7 : type == 'P' ? 0x0F : 0x8F)};
        for (int k = 0; k < 5000; ++k) {
            seed = seed * 1664525u + 1013904223u;
            picture.push_back(static_cast<std::uint8_t>((seed >> 24) | 0x10));
        }
        Bytes unit;
        if (n % 7 == 0) {
            unit = sample::vc1SequenceHeader({});
            sample::operator+=(unit, sample::vc1EntryPoint({}));
        }
        sample::operator+=(unit, sample::vc1Frame(picture));
        const std::uint64_t pts = 90000 + 3754 * (n / 7 * 7 + shown[n % 7] + 1);
        muxer.addUnit(video, unit, pts, 90000 + 3754 * n);
    }
    return muxer.takeBytes();
}

TEST_F(PeerVideoFramers, Vc1WithBFramesGetsDecodingTimesAsMkvmergeWritesThem) {
    const std::string evo = folder.file("b-frames.evo");
    const Bytes stream = vc1WithBFrames();
    sample::writeFile(evo, stream);
    const TrackView theirs = viewTrack(mkvmerge(folder, evo));
    const FramedStream framed = frame(VideoCoding::Vc1, streamPackets(stream, 0xFD));
    ASSERT_TRUE(framed.track);
    writeMatroska(folder.file("ours.mkv"), framed);
    const TrackView ours = viewTrack(folder.file("ours.mkv"));
    expectSameTrack(ours, theirs, true);
    // The times rise in decoding order, a frame apart.
    ASSERT_EQ(ours.timesMs.size(), 28u);
    EXPECT_EQ(ours.timesMs[27], 1126);
}

}  // namespace
}  // namespace tarnwick::framing
