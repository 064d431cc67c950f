/*
 * Builds a sample disc whose features carry real encoded streams: ffmpeg encodes short pieces of
 * H.264 video and E-AC-3, DTS and TrueHD audio, an LPCM piece is computed here, and each piece is
 * repeated for the feature's whole length. writePart walks pictures in decoding order, adding to
 * an EvoMuxer a navigation pack at each group start, every video unit, the audio units due before
 * that picture ends, and subpicture units every 24 pictures, flushing to a FileSink at 8 MiB.
 * writeEncodedSampleDisc splits the pictures into two features at a group boundary, adds a third
 * feature of one group and writes the playlist. One Streams object is passed through all three
 * parts, so video and audio loops carry on from file to file.
 */
#include "tools/encoded_sample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/command.h"
#include "tests/support/evo_builder.h"
#include "tests/support/lpcm_builder.h"
#include "tools/encoded_piece.h"
#include "tools/file_sink.h"
#include "tools/sample_playlist.h"
#include "tools/sample_subpictures.h"

namespace tarnwick::sample {

namespace {

using test::Bytes;
using test::EvoMuxer;
using test::StreamSpec;

// 90000 ticks of the 90 kHz clock: the feature starts one second in.
constexpr std::uint64_t kStartPts = 90000;
constexpr std::int64_t kSampleRate = 48000;
constexpr int kPicturesPerSecond = 24;  // the length and the cut, as the plain sample counts them
constexpr int kGroupPictures = 12;      // a closed group, and a navigation unit
// Slot k starts 450·k ticks after kStartPts, so slot 4 starts at 91800.
constexpr std::uint64_t kAudioStagger = 450;  // 5 ms between the audio streams' starts

const StreamSpec kVideo{0xE2, std::nullopt, std::nullopt};
const StreamSpec kSubpictures[] = {
    {0xBD, 0x20, std::nullopt}, {0xBD, 0x21, std::nullopt}, {0xBD, 0x22, std::nullopt}};

// 90 kHz ticks of a count of pictures at 24000/1001 a second.
std::uint64_t picturesToTicks(std::int64_t pictures) {
    // One picture is 90000·1001/24000 = 3753.75 ticks, written as 15015/4; the division rounds
    // down, so 1 picture gives 3753, 4 give 15015 and 24 give 90090.
    return static_cast<std::uint64_t>(pictures) * 15015 / 4;
}

// Every multiple of 8 samples at 48 kHz is a whole number of ticks.
std::uint64_t samplesToTicks(std::int64_t samples) {
    // 48000 samples give 90000 ticks, 480 give 900 and 8 give 15; other counts round down.
    return static_cast<std::uint64_t>(samples) * 90000 / kSampleRate;
}

// A unit in each subpicture stream every 24 pictures, as in the plain sample.
bool subpictureAt(int picture) {
    // True for pictures 5, 29, 53 and so on.
    return picture % 24 == 5;
}

PlacedSubpicture subpicture(int picture, int stream) {
    // Picture 29 gives second 1 of the content and PTS 90000 + 29·15015/4 = 90000 + 108858 =
    // 198858.
    return {stream, kStartPts + picturesToTicks(picture),
            sampleSubpictureContent(picture / 24, stream)};
}

// The video piece repeated: picture n (in decoding order) of the feature.
class RepeatedVideo {
  public:
    explicit RepeatedVideo(EncodedPiece piece) : piece_(std::move(piece)) {
        // A piece of whole groups makes each loop of the repeat start at a group start.
        if (piece_.timeBaseNumerator != 1001 || piece_.timeBaseDenominator != 24000 ||
            piece_.frames.size() % kGroupPictures != 0) {
            throw std::runtime_error("ffmpeg's H.264 piece is not in whole groups at 24000/1001");
        }
        for (const EncodedFrame& frame : piece_.frames) {
            // shift_ is the most negative decode time turned positive (dts -2 gives 2), so the
            // earliest decode time maps to kStartPts.
            shift_ = std::max(shift_, -frame.dts);
        }
    }
    Bytes unit(int n) const { return piece_.frameBytes(frame(n)); }
    // The first picture is decoded at the start; it is shown as late as
    // the encoder reorders.
    std::uint64_t dts(int n) const {
        // With a piece of 48 frames, n = 50 is frame 2 of the second loop, so 48 pictures are
        // added to its own time stamps.
        return kStartPts + picturesToTicks(loopStart(n) + frame(n).dts + shift_);
    }
    std::uint64_t pts(int n) const {
        return kStartPts + picturesToTicks(loopStart(n) + frame(n).pts + shift_);
    }

  private:
    const EncodedFrame& frame(int n) const {
        // n wraps round the piece, so any picture number maps to a frame of it.
        return piece_.frames[static_cast<std::size_t>(n) % piece_.frames.size()];
    }
    std::int64_t loopStart(int n) const {
        const auto size = static_cast<std::int64_t>(piece_.frames.size());
        // Integer division rounds n down to a multiple of the piece length: 50 gives 48 when the
        // piece has 48 frames.
        return n / size * size;
    }

    EncodedPiece piece_;
    std::int64_t shift_ = 0;
};

// An audio piece repeated without end, `framesPerUnit` frames to a packet
// run, each run with the PTS of its first frame's sample count.
class RepeatedAudio {
  public:
    RepeatedAudio(StreamSpec stream, EncodedPiece piece, std::size_t framesPerUnit,
                  std::uint64_t firstPts)
        : stream_(stream),
          piece_(std::move(piece)),
          framesPerUnit_(framesPerUnit),
          firstPts_(firstPts) {
        // A 1/48000 time base makes every PTS and duration a count of samples, which
        // samplesToTicks expects.
        if (piece_.timeBaseNumerator != 1 || piece_.timeBaseDenominator != kSampleRate) {
            throw std::runtime_error("an audio piece of ffmpeg's is not counted at 48 kHz");
        }
        const EncodedFrame& last = piece_.frames.back();
        // One loop lasts from the first frame's PTS to the end of the last; for the LPCM piece
        // that is 47520 + 480 − 0 = 48000 samples.
        pieceSamples_ = last.pts + last.duration - piece_.frames.front().pts;
    }

    std::uint64_t nextPts() const {
        // After one whole loop of the LPCM piece, with next_ back at 0, this gives firstPts_ +
        // samplesToTicks(48000) = firstPts_ + 90000.
        return firstPts_ + samplesToTicks(loops_ * pieceSamples_ + piece_.frames[next_].pts -
                                          piece_.frames.front().pts);
    }

    void addNextUnit(EvoMuxer& muxer) {
        // A run never crosses the seam of the loop, so the last run of a piece may hold fewer than
        // framesPerUnit_ frames.
        const std::size_t end = std::min(next_ + framesPerUnit_, piece_.frames.size());
        const EncodedFrame& first = piece_.frames[next_];
        const EncodedFrame& last = piece_.frames[end - 1];
        // A run's frames lie back to back in bytes, so one slice from the first frame's offset to
        // the last frame's end holds them all.
        const auto begin = piece_.bytes.begin() + static_cast<std::ptrdiff_t>(first.offset);
        muxer.addUnit(stream_,
                      Bytes(begin, begin + static_cast<std::ptrdiff_t>(last.offset + last.size -
                                                                       first.offset)),
                      nextPts());
        next_ = end;
        // At the end of the piece the next run starts the next loop, which nextPts() places
        // pieceSamples_ later.
        if (next_ == piece_.frames.size()) {
            next_ = 0;
            ++loops_;
        }
    }

  private:
    StreamSpec stream_;
    EncodedPiece piece_;
    std::size_t framesPerUnit_;
    std::uint64_t firstPts_;
    std::int64_t pieceSamples_ = 0;
    std::size_t next_ = 0;
    std::int64_t loops_ = 0;
};

// Six sines over the 5.1 channels, from `base` Hz up (the LFE channel low).
std::string surroundTones(int base, int seconds) {
    std::string expression;
    // The fourth channel stays at 55 Hz; base 440 gives 440, 550, 660, 55, 880 and 1100 Hz, and
    // base 330 gives 412 for its second tone, as the division rounds down.
    for (const int tone : {base, base * 5 / 4, base * 3 / 2, 55, base * 2, base * 5 / 2}) {
        expression += (expression.empty() ? "" : "|") + std::string("0.2*sin(2*PI*") +
                      std::to_string(tone) + "*t)";
    }
    // aevalsrc takes one expression per channel, separated by '|'.
    return "-f lavfi -i " +
           test::shellQuote("aevalsrc=" + expression +
                            ":c=5.1:s=48000:d=" + std::to_string(seconds)) +
           " -map 0:a";
}

constexpr LpcmFormat kLpcm{16, 48000, 2};
// 480 sample periods × 2 channels × 2 bytes = 1920 bytes, and 480 / 48000 s = 10 ms.
constexpr std::int64_t kLpcmFrameSamples = 480;  // 1920 bytes: one packet, 10 ms

// One second of 16-bit stereo LPCM, a sine of whole hertz on each side (so
// that it repeats without a seam), in frames of 480 sample periods.
EncodedPiece lpcmPiece() {
    std::vector<std::int32_t> samples;
    samples.reserve(2 * kSampleRate);
    // Whole hertz over exactly one second end every sine on a full turn, so the piece repeats
    // without a jump.
    for (std::int64_t n = 0; n < kSampleRate; ++n) {
        for (const double hertz : {392.0, 494.0}) {
            const double t = static_cast<double>(n) / kSampleRate;
            samples.push_back(static_cast<std::int32_t>(
                std::lround(8000 * std::sin(2 * std::numbers::pi * hertz * t))));
        }
    }
    EncodedPiece piece;
    piece.bytes = test::lpcmPayload(kLpcm, samples);
    piece.timeBaseDenominator = kSampleRate;
    // 1920 bytes per frame, as for kLpcmFrameSamples.
    const std::size_t frameBytes = static_cast<std::size_t>(kLpcmFrameSamples) * 2 * 2;
    // 48000 / 480 = 100 frames, frame n at byte n·1920 with both time stamps n·480 and a duration
    // of 480.
    for (std::int64_t n = 0; n < kSampleRate / kLpcmFrameSamples; ++n) {
        piece.frames.push_back({static_cast<std::size_t>(n) * frameBytes, frameBytes,
                                n * kLpcmFrameSamples, n * kLpcmFrameSamples, kLpcmFrameSamples});
    }
    return piece;
}

struct Streams {
    RepeatedVideo video;
    // E-AC-3 twice, DTS, LPCM and TrueHD, each one slot later by kAudioStagger.
    std::vector<RepeatedAudio> audio;  // slots 0-4
};

Streams encodeStreams(int pieceSeconds) {
    test::TempDir work("tarnwick_encode");
    // keyint and min-keyint of 12 with scenecut and open GOP off give closed groups of exactly
    // kGroupPictures, which RepeatedVideo checks.
    const std::string video = "-f lavfi -i testsrc2=size=1920x1080:rate=24000/1001 -frames:v " +
                              std::to_string(pieceSeconds * kPicturesPerSecond) +
                              " -map 0:v -c:v libx264 -preset veryfast -b:v 15M -pix_fmt yuv420p "
                              "-x264-params aud=1:keyint=12:min-keyint=12:scenecut=0:open-gop=0";
    Streams streams{RepeatedVideo(encodePiece(work.path(), "video", video, "h264")), {}};
    const auto start = [](int slot) {
        return kStartPts + kAudioStagger * static_cast<std::uint64_t>(slot);
    };
    const std::string eac3 = " -c:a eac3 -b:a 448k";
    streams.audio.emplace_back(
        StreamSpec{0xBD, 0xC0, std::nullopt},
        encodePiece(work.path(), "ddplus0", surroundTones(440, pieceSeconds) + eac3, "eac3"), 1,
        start(0));
    streams.audio.emplace_back(
        StreamSpec{0xBD, 0xC1, std::nullopt},
        encodePiece(work.path(), "ddplus1", surroundTones(330, pieceSeconds) + eac3, "eac3"), 1,
        start(1));
    streams.audio.emplace_back(
        StreamSpec{0xBD, 0x8A, std::nullopt},
        encodePiece(work.path(), "dts", surroundTones(550, pieceSeconds) + " -c:a dca -strict -2",
                    "dts"),
        1, start(2));
    // The LPCM piece is computed, not encoded, and its header is set for substream 0xA3 in
    // writePart.
    streams.audio.emplace_back(StreamSpec{0xBD, 0xA3, std::nullopt}, lpcmPiece(), 1, start(3));
    // TrueHD's access units last 1/1200 s: sixteen to a packet run, each
    // run opening with a major sync.
    streams.audio.emplace_back(
        StreamSpec{0xBD, 0xB4, std::nullopt},
        encodePiece(work.path(), "truehd",
                    surroundTones(262, pieceSeconds) + " -c:a truehd -strict -2", "truehd"),
        16, start(4));
    return streams;
}

// Pictures [first, end) of the feature, in decoding order, with the audio
// and subpictures that go with them.
void writePart(const std::filesystem::path& path, Streams& streams, int first, int end) {
    FileSink sink(path);
    EvoMuxer muxer;
    // Each part is its own muxer, so the LPCM header is set again for each file.
    muxer.setSubstreamHeader(0xA3, test::lpcmHeader(kLpcm));
    for (int n = first; n < end; ++n) {
        // Each group of 12 pictures opens with a navigation pack, so every part starts on one when
        // it starts at a group boundary.
        if (n % kGroupPictures == 0) {
            muxer.addNavigationPack(5, 1, {0xE2, 0xBD, 0xBF});
        }
        muxer.addUnit(kVideo, streams.video.unit(n), streams.video.pts(n), streams.video.dts(n));
        // Each audio stream gets every unit due before this picture's decode slot ends, keeping
        // audio interleaved with the video it plays under.
        const std::uint64_t until = streams.video.dts(n) + picturesToTicks(1);
        for (RepeatedAudio& audio : streams.audio) {
            while (audio.nextPts() < until) {
                audio.addNextUnit(muxer);
            }
        }
        if (subpictureAt(n)) {
            for (int s = 0; s < 3; ++s) {
                const PlacedSubpicture unit = subpicture(n, s);
                muxer.addUnit(kSubpictures[s], test::subpictureUnit(unit.content), unit.pts);
            }
        }
        // 8u << 20 is 8 MiB; flushing there keeps the muxer's buffer bounded for long features.
        if (muxer.size() >= (8u << 20)) {
            sink.write(muxer.takeBytes());
        }
    }
    // The remaining bytes, possibly fewer than 8 MiB, end the file.
    sink.write(muxer.takeBytes());
    sink.close();
}

}  // namespace

std::vector<PlacedSubpicture> encodedSampleSubpictures(int seconds) {
    std::vector<PlacedSubpicture> units;
    for (int n = 0; n < seconds * kPicturesPerSecond; ++n) {
        // Same schedule as writePart, over the first two features only: 2 seconds give pictures 5
        // and 29, three units each, so 6 in all.
        for (int s = 0; s < 3 && subpictureAt(n); ++s) {
            units.push_back(subpicture(n, s));
        }
    }
    return units;
}

SampleDisc writeEncodedSampleDisc(const std::filesystem::path& root, int seconds,
                                  int pieceSeconds) {
    if (seconds < 2 || pieceSeconds < 1) {
        throw std::runtime_error("a sample feature lasts at least 2 seconds, a piece at least 1");
    }
    // The encoders are checked before any file or directory is made.
    requireFfmpegEncoders({"libx264", "eac3", "dca", "truehd"});
    SampleDisc disc{root / "HVDVD_TS" / "FEATURE_1.EVO", root / "HVDVD_TS" / "FEATURE_2.EVO",
                    root / "HVDVD_TS" / "FEATURE_3.EVO", root / "ADV_OBJ" / "VPLST000.XPL"};
    // The piece is never longer than the feature; a shorter piece is looped.
    Streams streams = encodeStreams(std::min(seconds, pieceSeconds));
    std::filesystem::create_directories(root / "HVDVD_TS");
    std::filesystem::create_directories(root / "ADV_OBJ");
    const int pictures = seconds * kPicturesPerSecond;
    // Half the pictures, rounded down to a whole group: 8 seconds give 192 pictures and a cut at
    // 96, 3 seconds give 72 and a cut at 36.
    const int firstPart = (pictures / 2 / kGroupPictures) * kGroupPictures;
    writePart(disc.feature1, streams, 0, firstPart);
    writePart(disc.feature2, streams, firstPart, pictures);
    // The third feature is one group that goes on from where the feature ends.
    writePart(disc.feature3, streams, pictures, pictures + kGroupPictures);
    // The cut is given in whole seconds, rounded down: 96 pictures give 4, 36 give 1.
    writeSamplePlaylist(disc.playlist, seconds, firstPart / kPicturesPerSecond, "H.264");
    return disc;
}

}  // namespace tarnwick::sample
