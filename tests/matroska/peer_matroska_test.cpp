// The writer's files against the peers: mkvmerge, mkvinfo and mkvextract
// read every track, the chapters and the duration; ffmpeg gives back the
// very frames and times that went in; MediaConch finds nothing wrong. The
// frames are real: H.264, AC-3 and LPCM from ffmpeg's test sources, PGS
// from the tests' own stream, each cut into frames here.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/file_io.h"
#include "matroska/language_codes.h"
#include "matroska/matroska_writer.h"
#include "matroska/pcm_track.h"
#include "mux/lpcm_samples.h"
#include "sample/command.h"
#include "sample/evo_builder.h"
#include "sample/lpcm_builder.h"
#include "tests/matroska/matroska_view.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/mux_inputs.h"
#include "tests/support/wav_reader.h"

namespace tarnwick::matroska {
namespace {

using sample::Bytes;
using sample::shellQuote;
using sample::operator+=;

constexpr std::int64_t kMs = 1'000'000;

struct TimedFrame {
    std::int64_t timeNs = 0;
    Bytes bytes;
    bool key = true;
    std::optional<std::int64_t> durationNs;
};

struct TrackInput {
    TrackSettings settings;
    std::vector<TimedFrame> frames;
};

// --- Cutting elementary streams into frames, as little as these inputs need.

// The NAL units of an Annex B stream, without their start codes.
std::vector<Bytes> nalUnits(const Bytes& stream) {
    // Each start code is recorded by the offset just past its 01, so a unit's bytes run from there
    // to the next start code; a stream with no start code gives no units.
    std::vector<std::size_t> starts;  // of each unit's first byte after 00 00 01
    for (std::size_t n = 0; n + 3 <= stream.size(); ++n) {
        if (stream[n] == 0 && stream[n + 1] == 0 && stream[n + 2] == 1) {
            starts.push_back(n + 3);
            // Together with the loop's ++n this moves past the 01, so the scan goes on at the
            // unit's first byte; for a start code at offset 0, starts gets 3 and the next check is
            // at 3.
            n += 2;
        }
    }
    std::vector<Bytes> units;
    for (std::size_t n = 0; n < starts.size(); ++n) {
        // A unit ends where the next start code's 00 00 01 begins; the last unit runs to the end
        // of the stream.
        std::size_t end = n + 1 < starts.size() ? starts[n + 1] - 3 : stream.size();
        while (end > starts[n] && stream[end - 1] == 0) {
            --end;  // the zero byte of a 4-byte start code, or trailing zeros
        }
        units.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(starts[n]),
                           stream.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return units;
}

// Writes the low `bytes` bytes of `length`, most significant first; 300 with two bytes gives 01
// 2C, and any higher bytes are not written.
void putLength(Bytes& out, std::size_t length, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(length >> shift));
    }
}

// An H.264 stream without B pictures and one slice a picture: each picture
// is a frame of length-prefixed NAL units (SEI kept with the picture after
// it), its parameter sets go into the decoder configuration record.
TrackInput h264Track(const Bytes& stream, std::int64_t frameNs) {
    TrackInput input;
    Bytes sps;
    Bytes pps;
    Bytes pending;
    for (const Bytes& unit : nalUnits(stream)) {
        // The low five bits of the NAL header are the unit type: 7 SPS, 8 PPS, 5 an IDR slice, 1 a
        // non-IDR slice.
        const int type = unit.at(0) & 0x1F;
        // Parameter sets are kept out of the frames; if more than one of a kind comes, the last
        // one seen goes into the record.
        if (type == 7) {
            sps = unit;
        } else if (type == 8) {
            pps = unit;
        } else {
            // A four-byte length, to match the length size the record below declares.
            putLength(pending, unit.size(), 4);
            pending += unit;
            if (type == 1 || type == 5) {
                // Times are the picture's index times frameNs, which holds only because the stream
                // has no B pictures, so decode and display order are the same.
                const auto time = static_cast<std::int64_t>(input.frames.size()) * frameNs;
                // IDR pictures are the key frames; pending is cleared after the move because a
                // moved-from vector is left in a valid but unspecified state.
                input.frames.push_back({time, std::move(pending), type == 5, {}});
                pending.clear();
            }
        }
    }
    // These only record a failure; an empty SPS would still make sps.at below throw.
    EXPECT_FALSE(sps.empty());
    EXPECT_FALSE(pps.empty());
    // 0xFF's low two bits, 3, give a length size of 3 + 1 = 4 bytes, as putLength(…, 4) writes;
    // 0xE1's low five bits give a count of one SPS.
    Bytes record = {1, sps.at(1), sps.at(2), sps.at(3), 0xFF, 0xE1};  // version, profile,
    putLength(record, sps.size(), 2);  // compatibility, level; 4-byte lengths; one SPS
    record += sps;
    record.push_back(1);  // one PPS
    putLength(record, pps.size(), 2);
    record += pps;
    input.settings.codecId = "V_MPEG4/ISO/AVC";
    input.settings.codecPrivate = record;
    input.settings.defaultDurationNs = frameNs;
    // 320x240 is the size the lavfi source in allKinds is made at.
    input.settings.video = VideoSettings{320, 240, {}, {}};
    return input;
}

// AC-3 at a fixed bit rate: frames of equal size, each 1536 samples long.
TrackInput ac3Track(const Bytes& stream, std::size_t frameBytes) {
    TrackInput input;
    // 1536 / 48000 s is exactly 32 ms, so times stay exact: frame 10 is at 320 ms.
    const std::int64_t frameNs = 32 * kMs;  // 1536 samples at 48 kHz
    // Only whole frames are cut; a shorter tail is left out here and then fails the size check
    // below.
    for (std::size_t at = 0; at + frameBytes <= stream.size(); at += frameBytes) {
        // Each cut must begin with the AC-3 sync word, which shows the cuts stay on frame
        // boundaries.
        EXPECT_EQ(stream[at], 0x0B);  // sync word
        EXPECT_EQ(stream[at + 1], 0x77);
        const auto time = static_cast<std::int64_t>(input.frames.size()) * frameNs;
        input.frames.push_back(
            {time,
             Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                   stream.begin() + static_cast<std::ptrdiff_t>(at + frameBytes)),
             true,
             {}});
    }
    EXPECT_EQ(input.frames.size() * frameBytes, stream.size());
    input.settings.codecId = "A_AC3";
    input.settings.defaultDurationNs = frameNs;
    input.settings.audio = AudioSettings{48000, 2, 0};
    return input;
}

// LPCM from the disc's layout, converted as the WAV writer converts it and
// cut into frames of 40 ms, the last one shorter.
TrackInput pcmTrackInput(const LpcmFormat& format, const std::vector<std::int32_t>& samples) {
    // Groups of four samples with more than two channels, as ffmpeg and the
    // converter lay them out.
    const Bytes payload = sample::lpcmPayload(format, samples, format.channels > 2 ? 4 : 0);
    const LpcmLayout layout = lpcmLayout(format);
    // Integer division drops any bytes short of a whole block before conversion.
    const std::size_t blocks = payload.size() / static_cast<std::size_t>(layout.blockBytes);
    Bytes converted(blocks * static_cast<std::size_t>(layout.outputBlockBytes(format.channels)));
    convertLpcmBlocks(format, layout, payload.data(), blocks, converted.data());

    TrackInput input;
    // writeFile sets settings.number again, so the number given here is not the one written.
    input.settings = pcmTrack(0, format);
    const std::size_t frameBytes = pcmFrameBytes(format);
    for (std::size_t at = 0; at < converted.size(); at += frameBytes) {
        const std::size_t size = std::min(frameBytes, converted.size() - at);
        TimedFrame frame;
        // `at` is always a multiple of frameBytes, so this is the frame's index times kPcmFrameNs.
        frame.timeNs = static_cast<std::int64_t>(at / frameBytes) * kPcmFrameNs;
        frame.bytes = Bytes(converted.begin() + static_cast<std::ptrdiff_t>(at),
                            converted.begin() + static_cast<std::ptrdiff_t>(at + size));
        // Only the short last frame carries its own duration, worked out from its byte count;
        // every other frame leaves durationNs empty.
        if (size < frameBytes) {
            frame.durationNs = pcmDurationNs(size, format);
        }
        input.frames.push_back(std::move(frame));
    }
    return input;
}

// A .sup stream's display sets, each a frame of its segments without the
// "PG", PTS and DTS in front of each, at the display set's PTS.
TrackInput pgsTrack(const Bytes& sup) {
    TrackInput input;
    TimedFrame frame;
    // Each segment has a 13-byte header: "PG", four bytes of PTS, four of DTS, a type byte and a
    // two-byte size; the loop stops when fewer than 13 bytes remain.
    for (std::size_t at = 0; at + 13 <= sup.size();) {
        EXPECT_EQ(sup[at], 'P');
        EXPECT_EQ(sup[at + 1], 'G');
        const std::uint32_t pts = static_cast<std::uint32_t>(sup[at + 2]) << 24 |
                                  static_cast<std::uint32_t>(sup[at + 3]) << 16 |
                                  static_cast<std::uint32_t>(sup[at + 4]) << 8 | sup[at + 5];
        const std::uint8_t type = sup[at + 10];
        const std::size_t size = static_cast<std::size_t>(sup[at + 11] << 8 | sup[at + 12]);
        if (frame.bytes.empty()) {
            // Only the first segment of a display set gives the frame its time; multiplying before
            // dividing keeps precision, so 9000 ticks give 900,000,000 / 9 = 100,000,000 ns, that
            // is 100 ms, and the 64-bit product cannot overflow for any 32-bit PTS.
            frame.timeNs = static_cast<std::int64_t>(pts) * 100'000 / 9;  // 90 kHz
        }
        // The copy starts at the type byte, so each segment keeps its type, size and payload and
        // loses only the 10 bytes of "PG", PTS and DTS.
        frame.bytes.insert(frame.bytes.end(), sup.begin() + static_cast<std::ptrdiff_t>(at + 10),
                           sup.begin() + static_cast<std::ptrdiff_t>(at + 13 + size));
        at += 13 + size;
        // Segments after the last end segment are never pushed as a frame.
        if (type == 0x80) {  // the end segment closes the display set
            input.frames.push_back(std::move(frame));
            frame = {};
        }
    }
    input.settings.codecId = "S_HDMV/PGS";
    return input;
}

// --- Writing and asking the peers.

struct Written {
    // How many frames went to addFrame, and the end time the writer reports after finish().
    std::size_t frames = 0;
    std::int64_t endNs = 0;
};

// Writes the tracks, numbered from 1, their frames interleaved by time; all
// of them, or the first `stopAfter` before finish() as a stopped run would.
Written writeFile(const std::string& path, std::vector<TrackInput>& tracks,
                  const std::vector<Chapter>& chapters, std::size_t stopAfter = SIZE_MAX) {
    MatroskaWriter writer(std::make_unique<OutputFile>(path), SegmentInfo{"Peer test", "Tarnwick"});
    for (std::size_t n = 0; n < tracks.size(); ++n) {
        // Numbers are given by position, whatever the input held, so track n is number n + 1 in
        // addFrame below and in every test's checks.
        tracks[n].settings.number = n + 1;
        writer.addTrack(tracks[n].settings);
    }
    writer.setChapters(chapters);
    std::vector<std::size_t> next(tracks.size(), 0);
    Written written;
    // Each pass writes the earliest pending frame of all tracks; the strict < sends ties to the
    // lowest-numbered track, so video and AC-3 both at 0 go video first, while AC-3 at 32 ms goes
    // before video at 40 ms.
    while (written.frames < stopAfter) {
        std::optional<std::size_t> earliest;
        for (std::size_t n = 0; n < tracks.size(); ++n) {
            if (next[n] < tracks[n].frames.size() &&
                (!earliest || tracks[n].frames[next[n]].timeNs <
                                  tracks[*earliest].frames[next[*earliest]].timeNs)) {
                earliest = n;
            }
        }
        if (!earliest) {
            break;
        }
        // The post-increment moves only that track's cursor on.
        const TimedFrame& frame = tracks[*earliest].frames[next[*earliest]++];
        writer.addFrame(*earliest + 1, frame.timeNs, frame.bytes, frame.key, frame.durationNs);
        ++written.frames;
    }
    // finish() runs also when stopAfter cut the loop short, which is what makes a stopped run a
    // whole file.
    writer.finish();
    written.endNs = writer.endNs();
    return written;
}

class PeerMatroska : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* program :
             {"mkvmerge", "mkvinfo", "mkvextract", "ffmpeg", "ffprobe", "mediaconch"}) {
            // GTEST_SKIP returns from SetUp at the first missing program, and the test body does
            // not run.
            if (!sample::haveProgram(program)) {
                GTEST_SKIP() << program
                             << " is not installed; scripts/install-deps.sh test installs "
                                "mkvtoolnix, ffmpeg and mediaconch";
            }
        }
    }

    // Every test makes its inputs anew in its own temporary directory.
    std::vector<TrackInput> allKinds() {
        const std::string h264 = dir.file("in.h264");
        // Two seconds at 25 frames a second give 50 pictures; -bf 0 keeps out the B pictures
        // h264Track cannot time, and -g 12 puts key pictures at 0, 12, 24, 36 and 48, the five
        // cues the MediaConch test counts.
        test::runFfmpeg(
            "-f lavfi -i testsrc2=size=320x240:duration=2:rate=25 -c:v libx264 "
            "-bf 0 -g 12 -f h264 " +
            shellQuote(h264));
        const std::string ac3 = dir.file("in.ac3");
        test::runFfmpeg(
            "-f lavfi -i sine=frequency=500:sample_rate=48000:duration=2 -ac 2 "
            "-c:a ac3 -b:a 192k -f ac3 " +
            shellQuote(ac3));
        std::vector<TrackInput> tracks;
        // 40 ms is one picture at 25 frames a second.
        tracks.push_back(h264Track(sample::readFile(h264), 40 * kMs));
        tracks.back().settings.language = "en";
        tracks.back().settings.name = "Picture";
        // 192,000 bits a second for 32 ms is 6,144 bits, that is 768 bytes.
        tracks.push_back(ac3Track(sample::readFile(ac3), 768));  // 192 kb/s * 32 ms
        tracks.back().settings.language = "ger";
        tracks.back().settings.name = "Deutsch";
        // The only track not marked default, which the identify test checks.
        tracks.back().settings.isDefault = false;
        tracks.push_back(
            pcmTrackInput(pcmFormat, sample::lpcmTestSamples(24, 6 * 48000 * 3 / 2, 3)));
        tracks.back().settings.language = "fr";
        tracks.back().settings.name = "PCM 5.1";
        tracks.push_back(pgsTrack(test::pgsStream(9000, 3)));
        tracks.back().settings.language = "ja";
        tracks.back().settings.name = "Subtitles";
        return tracks;
    }

    static nlohmann::json identify(const std::string& path) {
        const auto result = sample::runCommand("mkvmerge -J " + shellQuote(path));
        // With exceptions off, output that is not JSON gives a discarded value, which the tests
        // check through is_discarded().
        return nlohmann::json::parse(result.output, nullptr, false);
    }

    // ffprobe's packets of one stream: time in ms, size and key flag.
    struct Packet {
        std::int64_t ptsMs = 0;
        std::size_t size = 0;
        bool key = false;
        bool operator==(const Packet&) const = default;
    };
    // One CSV line per packet in file order, such as "40,1234,K__", read as 40 ms, 1234 bytes and
    // a key frame; the pts is taken as milliseconds, as the rounded times in the read-back test
    // expect.
    static std::vector<Packet> packets(const std::string& path, std::size_t stream) {
        const auto result = sample::runCommand(
            "ffprobe -v error -select_streams " + std::to_string(stream) +
            " -show_entries packet=pts,size,flags -of csv=p=0 " + shellQuote(path));
        EXPECT_EQ(result.status, 0);
        std::vector<Packet> read;
        std::istringstream lines(result.output);
        std::string line;
        while (std::getline(lines, line)) {
            Packet packet;
            char comma = 0;
            std::string flags;
            std::istringstream fields(line);
            // `comma` takes each separator so the next field parses as a number.
            fields >> packet.ptsMs >> comma >> packet.size >> comma >> flags;
            packet.key = flags.starts_with('K');
            read.push_back(packet);
        }
        return read;
    }

    // MediaConch's implementation checks of a file, as XML.
    static std::string mediaconch(const std::string& path) {
        // stderr goes into the output, so a failing run's messages appear in the report and in the
        // failure message.
        const auto result = sample::runCommand("mediaconch -mc -fx " + shellQuote(path) + " 2>&1");
        EXPECT_EQ(result.status, 0) << result.output;
        return result.output;
    }

    // The reasons of the checks that failed, but for one: MediaConch 23.03
    // knows no LanguageIETF or ChapLanguageIETF (its element list is older
    // than they are) and fails mkvmerge's own files for them just the same.
    static std::vector<std::string> failures(const std::string& report) {
        std::vector<std::string> reasons;
        const std::string fail = "outcome=\"fail\" reason=\"";
        // Each failed check's reason runs from after reason=" to the next quote; searching on from
        // at + 1 finds every such check once.
        for (auto at = report.find(fail); at != std::string::npos; at = report.find(fail, at + 1)) {
            const auto start = at + fail.size();
            const std::string reason = report.substr(start, report.find('"', start) - start);
            if (reason != "TrackEntry is not a valid Parent Element of LanguageIETF." &&
                reason != "ChapterDisplay is not a valid Parent Element of ChapLanguageIETF.") {
                reasons.push_back(reason);
            }
        }
        const auto checks = report.find("<implementationChecks");
        // A report with no implementation checks counts as a failure, so an empty list cannot come
        // from a run that checked nothing.
        if (checks == std::string::npos) {
            reasons.push_back("no implementation checks ran");
        }
        return reasons;
    }

    // The payloads of one stream, one after another, as ffmpeg reads them.
    Bytes payloads(const std::string& path, std::size_t stream) {
        const std::string out = dir.file("payloads.bin");
        // With -c copy and -f data the packets of the one mapped stream are written one after
        // another, unchanged.
        test::runFfmpeg("-i " + shellQuote(path) + " -map 0:" + std::to_string(stream) +
                        " -c copy -f data " + shellQuote(out));
        return sample::readFile(out);
    }

    // 24 bits, 48 kHz and six channels, the values the identify test expects for the PCM track.
    const LpcmFormat pcmFormat{24, 48000, 6};
    sample::TempDir dir{"tarnwick_peer_matroska"};
    std::string path = dir.file("all.mkv");
};

TEST_F(PeerMatroska, MkvmergeAndMkvinfoReadEveryTrackAndTheDuration) {
    auto tracks = allKinds();
    const Written written = writeFile(path, tracks, {{0, "Opening", "en"}});

    const auto json = identify(path);
    ASSERT_FALSE(json.is_discarded());
    EXPECT_EQ(json["container"]["recognized"], true);
    EXPECT_EQ(json["container"]["type"], "Matroska");
    EXPECT_EQ(json["container"]["properties"]["title"], "Peer test");
    EXPECT_EQ(json["container"]["properties"]["muxing_application"], "Tarnwick");
    // The duration must equal the writer's own end time exactly, in nanoseconds.
    EXPECT_EQ(json["container"]["properties"]["duration"], written.endNs);
    // Each track's language goes in as one code and comes out in both forms: "ger" gives ger and
    // de, "fr" gives fre and fr.
    const struct {
        const char* codecId;
        const char* type;
        const char* language;
        const char* ietf;
        const char* name;
        bool isDefault;
    } expected[] = {
        {"V_MPEG4/ISO/AVC", "video", "eng", "en", "Picture", true},
        {"A_AC3", "audio", "ger", "de", "Deutsch", false},
        {"A_PCM/INT/LIT", "audio", "fre", "fr", "PCM 5.1", true},
        {"S_HDMV/PGS", "subtitles", "jpn", "ja", "Subtitles", true},
    };
    ASSERT_EQ(json["tracks"].size(), std::size(expected));
    for (std::size_t n = 0; n < std::size(expected); ++n) {
        SCOPED_TRACE(expected[n].codecId);
        const auto& track = json["tracks"][n];
        EXPECT_EQ(track["type"], expected[n].type);
        EXPECT_EQ(track["properties"]["codec_id"], expected[n].codecId);
        EXPECT_EQ(track["properties"]["number"], n + 1);
        EXPECT_EQ(track["properties"]["language"], expected[n].language);
        EXPECT_EQ(track["properties"]["language_ietf"], expected[n].ietf);
        EXPECT_EQ(track["properties"]["track_name"], expected[n].name);
        EXPECT_EQ(track["properties"]["default_track"], expected[n].isDefault);
    }
    EXPECT_EQ(json["tracks"][0]["properties"]["pixel_dimensions"], "320x240");
    EXPECT_EQ(json["tracks"][2]["properties"]["audio_channels"], 6);
    EXPECT_EQ(json["tracks"][2]["properties"]["audio_bits_per_sample"], 24);
    EXPECT_EQ(json["tracks"][2]["properties"]["audio_sampling_frequency"], 48000);

    // mkvmerge reads every cluster when it writes the file anew: status 1
    // would be warnings, 2 errors.
    const auto remux = sample::runCommand("mkvmerge -o " + shellQuote(dir.file("remux.mkv")) + " " +
                                          shellQuote(path) + " 2>&1");
    EXPECT_EQ(remux.status, 0) << remux.output;

    const auto info = sample::runCommand("mkvinfo --all " + shellQuote(path) + " 2>&1");
    EXPECT_EQ(info.status, 0) << info.output;
    // Every kind of top-level element must be in the dump.
    for (const char* part : {"Segment information", "Tracks", "Cluster", "Cues", "Chapters"}) {
        EXPECT_NE(info.output.find(part), std::string::npos) << part;
    }
    // "rror" matches both "Error" and "error".
    EXPECT_EQ(info.output.find("rror"), std::string::npos) << info.output;
}

TEST_F(PeerMatroska, FfmpegReadsBackTheFramesAndTimesThatWentIn) {
    auto tracks = allKinds();
    writeFile(path, tracks, {});
    for (std::size_t n = 0; n < tracks.size(); ++n) {
        SCOPED_TRACE(tracks[n].settings.codecId);
        std::vector<Packet> expected;
        Bytes joined;
        for (const TimedFrame& frame : tracks[n].frames) {
            // Rounding to the nearest millisecond: 1,499,999 ns gives 1 and 1,500,000 ns gives 2,
            // as a 1 ms timestamp in the file would hold.
            expected.push_back({(frame.timeNs + kMs / 2) / kMs, frame.bytes.size(), frame.key});
            joined += frame.bytes;
        }
        EXPECT_EQ(packets(path, n), expected);
        // Comparing all of a stream's bytes at once catches reordered or changed frames;
        // EXPECT_TRUE keeps a failure from printing both buffers.
        EXPECT_TRUE(payloads(path, n) == joined) << "the frames' bytes";
    }

    // The PCM track decodes to the samples the LPCM stream carried.
    const std::string raw = dir.file("pcm.raw");
    test::runFfmpeg("-i " + shellQuote(path) + " -map 0:2 -f s24le -c:a pcm_s24le " +
                    shellQuote(raw));
    EXPECT_EQ(test::littleEndianSamples(sample::readFile(raw), 3),
              sample::lpcmTestSamples(24, 6 * 48000 * 3 / 2, 3));
    // ffmpeg's decode of the video runs through every picture.
    const auto decoded = sample::runCommand("ffmpeg -nostdin -v error -i " + shellQuote(path) +
                                            " -map 0:0 -f null - 2>&1");
    EXPECT_EQ(decoded.status, 0);
    EXPECT_EQ(decoded.output, "");
}

TEST_F(PeerMatroska, MediaConchFindsNoErrorAndTheCuesLeadToKeyFrames) {
    auto tracks = allKinds();
    writeFile(path, tracks, {{0, "Opening", "en"}, {1000 * kMs, "Middle", "de"}});
    const std::string report = mediaconch(path);
    // This check's id in the report shows the parent-element checks ran at all.
    EXPECT_NE(report.find("MKV-ELEMENT-VALID-PARENT"), std::string::npos) << report;
    EXPECT_EQ(failures(report), std::vector<std::string>{}) << report;

    const auto file = test::viewMatroska(sample::readFile(path));
    std::size_t videoCues = 0;
    // For each video cue, the cluster it points at, found by adding the cue's position to the
    // segment data start, must begin with a video key frame, and the cue's relative position must
    // be that block's offset inside the cluster.
    for (const test::ViewCue& cue : file.cues) {
        if (cue.track != 1) {
            continue;
        }
        ++videoCues;
        const auto cluster = std::find_if(file.clusters.begin(), file.clusters.end(), [&](auto& c) {
            return c.position == file.segment.data + cue.clusterPosition;
        });
        ASSERT_NE(cluster, file.clusters.end());
        const test::ViewBlock& first = file.blocks[cluster->firstBlock];
        EXPECT_EQ(first.track, 1u);
        EXPECT_TRUE(first.keyFrame);
        EXPECT_EQ(cue.relativePosition, first.position - cluster->data);
    }
    // 50 pictures with a key picture every 12 give five.
    EXPECT_EQ(videoCues, 5u) << "an IDR picture every 12 of 50";
}

TEST_F(PeerMatroska, MkvextractGivesTheChaptersBack) {
    auto tracks = allKinds();
    // The chapters go in out of order, and one lies at 9 s, past the end of about 2 s of media.
    writeFile(path, tracks,
              {{1000 * kMs, "Middle", "de"}, {0, "Opening", "en"}, {9000 * kMs, "Past", "en"}});
    const auto result = sample::runCommand("mkvextract " + shellQuote(path) + " chapters - 2>&1");
    ASSERT_EQ(result.status, 0) << result.output;
    const std::string& xml = result.output;
    const auto opening = xml.find("<ChapterString>Opening</ChapterString>");
    const auto middle = xml.find("<ChapterString>Middle</ChapterString>");
    ASSERT_NE(opening, std::string::npos) << xml;
    ASSERT_NE(middle, std::string::npos) << xml;
    // Opening, at 0, must come before Middle, at 1 s, whatever order they were given in.
    EXPECT_LT(opening, middle);
    EXPECT_NE(xml.find("<ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>"),
              std::string::npos);
    EXPECT_NE(xml.find("<ChapterTimeStart>00:00:01.000000000</ChapterTimeStart>"),
              std::string::npos);
    // The chapter given as "de" is written both as ger and as de.
    EXPECT_NE(xml.find("<ChapterLanguage>ger</ChapterLanguage>"), std::string::npos);
    EXPECT_NE(xml.find("<ChapLanguageIETF>de</ChapLanguageIETF>"), std::string::npos);
    EXPECT_EQ(xml.find("Past"), std::string::npos) << "a chapter past the end is left out";
}

TEST_F(PeerMatroska, AStoppedRunThatFinishesGivesAWholeFileOfWhatItWrote) {
    auto tracks = allKinds();
    // The 60 earliest frames by time across all four tracks.
    const Written written = writeFile(path, tracks, {{0, "Opening", "en"}}, 60);
    ASSERT_EQ(written.frames, 60u);
    const auto json = identify(path);
    ASSERT_FALSE(json.is_discarded());
    EXPECT_EQ(json["container"]["type"], "Matroska");
    EXPECT_EQ(json["container"]["properties"]["duration"], written.endNs);
    // Within the first second there are about 25 video, 32 AC-3 and 25 PCM frames, far more than
    // 60, so the file must end before 1 s.
    EXPECT_LT(written.endNs, 1000 * kMs);
    EXPECT_EQ(json["tracks"].size(), 4u);
    std::size_t packetsRead = 0;
    for (std::size_t n = 0; n < tracks.size(); ++n) {
        packetsRead += packets(path, n).size();
    }
    // The packets of all streams add up to the frames written, so none was lost or doubled.
    EXPECT_EQ(packetsRead, 60u);
}

TEST_F(PeerMatroska, AFullDiskIsAStreamWriteErrorAndNoPeerTakesTheFile) {
    auto tracks = allKinds();
    try {
        // 200 << 10 is 204,800 bytes; the limit lives only in the try block, before the peers run.
        const test::FileSizeLimit limit(200 << 10);
        writeFile(path, tracks, {{0, "Opening", "en"}});
        // Reached only if writing returns without throwing.
        FAIL() << "no error";
    } catch (const CommandError& error) {
        EXPECT_STREQ(error.what(), "Stream write error");
    }
    const auto json = identify(path);
    // A discarded parse counts as not Matroska by comparing an empty string.
    EXPECT_NE(json.is_discarded() ? "" : json["container"].value("type", ""), "Matroska")
        << json.dump();
    EXPECT_FALSE(json.is_discarded() ? false : json["container"].value("recognized", false))
        << json.dump();
    const auto probe = sample::runCommand("ffprobe -v error " + shellQuote(path) + " 2>&1");
    EXPECT_NE(probe.status, 0) << probe.output;
}

TEST_F(PeerMatroska, LanguagesAreWrittenAsMkvmergeNamesThem) {
    // mkvmerge's own table: name | ISO 639-3 | ISO 639-2 | ISO 639-1.
    const auto result = sample::runCommand("mkvmerge --list-languages");
    ASSERT_EQ(result.status, 0);
    std::istringstream lines(result.output);
    std::string line;
    std::size_t checked = 0;
    const auto trim = [](std::string text) {
        const auto first = text.find_first_not_of(' ');
        const auto last = text.find_last_not_of(' ');
        // Trims spaces at both ends; a column of only spaces becomes empty.
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    };
    while (std::getline(lines, line)) {
        std::vector<std::string> columns;
        std::istringstream fields(line);
        std::string column;
        while (std::getline(fields, column, '|')) {
            columns.push_back(trim(column));
        }
        // Only rows with a two-letter ISO 639-1 code and a three-letter ISO 639-2 code are
        // checked; the header and every other row are skipped.
        if (columns.size() != 4 || columns[3].size() != 2 || columns[2].size() != 3) {
            continue;
        }
        SCOPED_TRACE(line);
        // A two-letter code must give mkvmerge's ISO 639-2 code together with the two-letter code
        // itself.
        EXPECT_EQ(languageCodes(columns[3]), (LanguageCodes{columns[2], columns[3]}));
        ++checked;
    }
    // A floor on the count, so that a table which parsed into no rows cannot pass.
    EXPECT_GT(checked, 150u) << "every two-letter code that has an ISO 639-2 code";
}

}  // namespace
}  // namespace tarnwick::matroska
