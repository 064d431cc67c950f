#include "sample/encoded_sample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "sample/command.h"
#include "sample/encoded_piece.h"
#include "sample/evo_builder.h"
#include "sample/file_sink.h"
#include "sample/lpcm_builder.h"
#include "sample/sample_playlist.h"
#include "sample/sample_subpictures.h"

namespace tarnwick::sample {

namespace {

constexpr std::uint64_t kStartPts = 90000;
constexpr std::int64_t kSampleRate = 48000;
constexpr int kPicturesPerSecond = 24;  // the length and the cut, as the plain sample counts them
constexpr int kGroupPictures = 12;      // a closed group, and a navigation unit
constexpr std::uint64_t kAudioStagger = 450;  // 5 ms between the audio streams' starts

const StreamSpec kVideo{0xE2, std::nullopt, std::nullopt};
const StreamSpec kSubpictures[] = {
    {0xBD, 0x20, std::nullopt}, {0xBD, 0x21, std::nullopt}, {0xBD, 0x22, std::nullopt}};

// 90 kHz ticks of a count of pictures at 24000/1001 a second.
std::uint64_t picturesToTicks(std::int64_t pictures) {
    return static_cast<std::uint64_t>(pictures) * 15015 / 4;
}

// Every multiple of 8 samples at 48 kHz is a whole number of ticks.
std::uint64_t samplesToTicks(std::int64_t samples) {
    return static_cast<std::uint64_t>(samples) * 90000 / kSampleRate;
}

// A unit in each subpicture stream every 24 pictures, as in the plain sample.
bool subpictureAt(int picture) {
    return picture % 24 == 5;
}

PlacedSubpicture subpicture(int picture, int stream) {
    return {stream, kStartPts + picturesToTicks(picture),
            sampleSubpictureContent(picture / 24, stream)};
}

// The pictures of the feature's first file: it ends with a navigation unit.
int firstFilePictures(int seconds) {
    return seconds * kPicturesPerSecond / 2 / kGroupPictures * kGroupPictures;
}

// `width` x `height` pixels of a picture from row `top` on.
IndexPicture cropped(const IndexPicture& picture, int width, int height, int top) {
    IndexPicture part{width, height, {}};
    for (int y = top; y < top + height; ++y) {
        const auto row = picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width;
        part.pixels.insert(part.pixels.end(), row, row + width);
    }
    return part;
}

// The unit of a stream that comes with `picture` as `shape` puts it in, and
// the picture it is written with.
WrittenUnit shapedSubpicture(int picture, int stream, SubpictureShape shape) {
    WrittenUnit written{picture, subpicture(picture, stream)};
    PlacedSubpicture& unit = written.unit;
    unit.damaged = shape == SubpictureShape::DamagedOnly;
    if (shape == SubpictureShape::Pairs) {
        unit.content.picture = cropped(unit.content.picture, 240, 24, 8);
        if (picture / 24 % 2 == 1) {
            // With the unit before, at its PTS; shown by its delays.
            const WrittenUnit first = shapedSubpicture(picture - 24, stream, shape);
            const auto delay = static_cast<std::uint16_t>((unit.pts - first.unit.pts + 512) / 1024);
            unit.content.startDelay = delay;
            unit.content.stopDelay = static_cast<std::uint16_t>(*unit.content.stopDelay + delay);
            unit.pts = first.unit.pts;
            written.picture = first.picture;
        }
    }
    return written;
}

// The units of a stream written with pictures [first, end).
std::vector<WrittenUnit> writtenUnits(int stream, SubpictureShape shape, int seconds, int first,
                                      int end) {
    std::vector<WrittenUnit> units;
    for (int n = 0; n < end + kPicturesPerSecond; ++n) {
        if (!subpictureAt(n) ||
            (shape == SubpictureShape::StartsLate && n < firstFilePictures(seconds))) {
            continue;
        }
        const WrittenUnit unit = shapedSubpicture(n, stream, shape);
        if (unit.picture >= first && unit.picture < end) {
            units.push_back(unit);
        }
    }
    return units;
}

// The video piece repeated: picture n (in decoding order) of the feature.
class RepeatedVideo {
  public:
    explicit RepeatedVideo(EncodedPiece piece) : piece_(std::move(piece)) {
        if (piece_.timeBaseNumerator != 1001 || piece_.timeBaseDenominator != 24000 ||
            piece_.frames.size() % kGroupPictures != 0) {
            throw std::runtime_error("ffmpeg's H.264 piece is not in whole groups at 24000/1001");
        }
        for (const EncodedFrame& frame : piece_.frames) {
            shift_ = std::max(shift_, -frame.dts);
        }
    }
    Bytes unit(int n) const { return piece_.frameBytes(frame(n)); }
    // The first picture is decoded at the start; it is shown as late as
    // the encoder reorders.
    std::uint64_t dts(int n) const {
        return kStartPts + picturesToTicks(loopStart(n) + frame(n).dts + shift_);
    }
    std::uint64_t pts(int n) const {
        return kStartPts + picturesToTicks(loopStart(n) + frame(n).pts + shift_);
    }

  private:
    const EncodedFrame& frame(int n) const {
        return piece_.frames[static_cast<std::size_t>(n) % piece_.frames.size()];
    }
    std::int64_t loopStart(int n) const {
        const auto size = static_cast<std::int64_t>(piece_.frames.size());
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
        if (piece_.timeBaseNumerator != 1 || piece_.timeBaseDenominator != kSampleRate) {
            throw std::runtime_error("an audio piece of ffmpeg's is not counted at 48 kHz");
        }
        const EncodedFrame& last = piece_.frames.back();
        pieceSamples_ = last.pts + last.duration - piece_.frames.front().pts;
    }

    std::uint64_t nextPts() const {
        return firstPts_ + samplesToTicks(loops_ * pieceSamples_ + piece_.frames[next_].pts -
                                          piece_.frames.front().pts);
    }

    void addNextUnit(EvoMuxer& muxer) {
        const std::size_t end = std::min(next_ + framesPerUnit_, piece_.frames.size());
        const EncodedFrame& first = piece_.frames[next_];
        const EncodedFrame& last = piece_.frames[end - 1];
        const auto begin = piece_.bytes.begin() + static_cast<std::ptrdiff_t>(first.offset);
        muxer.addUnit(stream_,
                      Bytes(begin, begin + static_cast<std::ptrdiff_t>(last.offset + last.size -
                                                                       first.offset)),
                      nextPts());
        next_ = end;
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
    for (const int tone : {base, base * 5 / 4, base * 3 / 2, 55, base * 2, base * 5 / 2}) {
        expression += (expression.empty() ? "" : "|") + std::string("0.2*sin(2*PI*") +
                      std::to_string(tone) + "*t)";
    }
    return "-f lavfi -i " +
           shellQuote("aevalsrc=" + expression + ":c=5.1:s=48000:d=" + std::to_string(seconds)) +
           " -map 0:a";
}

constexpr LpcmFormat kLpcm{16, 48000, 2};
constexpr std::int64_t kLpcmFrameSamples = 480;  // 1920 bytes: one packet, 10 ms

// One second of 16-bit stereo LPCM, a sine of whole hertz on each side (so
// that it repeats without a seam), in frames of 480 sample periods.
EncodedPiece lpcmPiece() {
    std::vector<std::int32_t> samples;
    samples.reserve(2 * kSampleRate);
    for (std::int64_t n = 0; n < kSampleRate; ++n) {
        for (const double hertz : {392.0, 494.0}) {
            const double t = static_cast<double>(n) / kSampleRate;
            samples.push_back(static_cast<std::int32_t>(
                std::lround(8000 * std::sin(2 * std::numbers::pi * hertz * t))));
        }
    }
    EncodedPiece piece;
    piece.bytes = lpcmPayload(kLpcm, samples);
    piece.timeBaseDenominator = kSampleRate;
    const std::size_t frameBytes = static_cast<std::size_t>(kLpcmFrameSamples) * 2 * 2;
    for (std::int64_t n = 0; n < kSampleRate / kLpcmFrameSamples; ++n) {
        piece.frames.push_back({static_cast<std::size_t>(n) * frameBytes, frameBytes,
                                n * kLpcmFrameSamples, n * kLpcmFrameSamples, kLpcmFrameSamples});
    }
    return piece;
}

struct Streams {
    RepeatedVideo video;
    std::vector<RepeatedAudio> audio;  // slots 0-4
};

// The audio slots: substream and frames to a packet run. TrueHD's access
// units last 1/1200 s: sixteen to a run, each run opening with a major sync.
struct AudioSlot {
    StreamSpec stream;
    std::size_t framesPerUnit;
};
const AudioSlot kAudioSlots[] = {
    {{0xBD, 0xC0, std::nullopt}, 1},  {{0xBD, 0xC1, std::nullopt}, 1},
    {{0xBD, 0x8A, std::nullopt}, 1},  {{0xBD, 0xA3, std::nullopt}, 1},
    {{0xBD, 0xB4, std::nullopt}, 16},
};

// Each disc repeats the pieces from their start.
Streams streamsOf(const EncodedSamplePieces& pieces) {
    Streams streams{RepeatedVideo(pieces.video), {}};
    for (std::size_t slot = 0; slot < std::size(kAudioSlots); ++slot) {
        streams.audio.emplace_back(kAudioSlots[slot].stream, pieces.audio.at(slot),
                                   kAudioSlots[slot].framesPerUnit,
                                   kStartPts + kAudioStagger * slot);
    }
    return streams;
}

// Pictures [first, end) of a feature of `seconds`, in decoding order, with
// the audio and subpictures that go with them.
void writePart(const std::filesystem::path& path, Streams& streams, int seconds, int first, int end,
               const SubpictureShapes& shapes) {
    FileSink sink(path);
    EvoMuxer muxer;
    muxer.setSubstreamHeader(0xA3, lpcmHeader(kLpcm));
    std::vector<std::vector<ScheduledPacket>> subpictures;
    std::vector<std::size_t> nextPacket(3, 0);
    for (int s = 0; s < 3; ++s) {
        subpictures.push_back(scheduledPackets(
            writtenUnits(s, shapes[static_cast<std::size_t>(s)], seconds, first, end),
            shapes[static_cast<std::size_t>(s)]));
    }
    for (int n = first; n < end; ++n) {
        if (n % kGroupPictures == 0) {
            muxer.addNavigationPack(5, 1, {0xE2, 0xBD, 0xBF});
        }
        muxer.addUnit(kVideo, streams.video.unit(n), streams.video.pts(n), streams.video.dts(n));
        const std::uint64_t until = streams.video.dts(n) + picturesToTicks(1);
        for (RepeatedAudio& audio : streams.audio) {
            while (audio.nextPts() < until) {
                audio.addNextUnit(muxer);
            }
        }
        for (std::size_t s = 0; s < 3; ++s) {
            for (; nextPacket[s] < subpictures[s].size() &&
                   subpictures[s][nextPacket[s]].picture == n;
                 ++nextPacket[s]) {
                const ScheduledPacket& scheduled = subpictures[s][nextPacket[s]];
                muxer.addPacket(kSubpictures[s], scheduled.packet.payload, scheduled.packet.pts);
                if (scheduled.paddingPackAfter) {
                    muxer.addPaddingPack();
                }
            }
        }
        if (muxer.size() >= (8u << 20)) {
            sink.write(muxer.takeBytes());
        }
    }
    sink.write(muxer.takeBytes());
    sink.close();
}

}  // namespace

EncodedSamplePieces encodeSamplePieces(int pieceSeconds) {
    if (pieceSeconds < 1) {
        throw std::runtime_error("a sample's piece lasts at least 1 second");
    }
    requireFfmpegEncoders({"libx264", "eac3", "dca", "truehd"});
    TempDir work("tarnwick_encode");
    const std::string video = "-f lavfi -i testsrc2=size=1920x1080:rate=24000/1001 -frames:v " +
                              std::to_string(pieceSeconds * kPicturesPerSecond) +
                              " -map 0:v -c:v libx264 -preset veryfast -b:v 15M -pix_fmt yuv420p "
                              "-x264-params aud=1:keyint=12:min-keyint=12:scenecut=0:open-gop=0";
    EncodedSamplePieces pieces{encodePiece(work.path(), "video", video, "h264"), {}};
    const std::string eac3 = " -c:a eac3 -b:a 448k";
    pieces.audio.push_back(
        encodePiece(work.path(), "ddplus0", surroundTones(440, pieceSeconds) + eac3, "eac3"));
    pieces.audio.push_back(
        encodePiece(work.path(), "ddplus1", surroundTones(330, pieceSeconds) + eac3, "eac3"));
    pieces.audio.push_back(encodePiece(
        work.path(), "dts", surroundTones(550, pieceSeconds) + " -c:a dca -strict -2", "dts"));
    pieces.audio.push_back(lpcmPiece());
    pieces.audio.push_back(encodePiece(work.path(), "truehd",
                                       surroundTones(262, pieceSeconds) + " -c:a truehd -strict -2",
                                       "truehd"));
    return pieces;
}

std::vector<PlacedSubpicture> encodedSampleSubpictures(int seconds,
                                                       const SubpictureShapes& shapes) {
    std::vector<PlacedSubpicture> units;
    for (int n = 0; n < seconds * kPicturesPerSecond; ++n) {
        for (std::size_t s = 0; s < 3 && subpictureAt(n); ++s) {
            if (shapes[s] != SubpictureShape::StartsLate || n >= firstFilePictures(seconds)) {
                units.push_back(shapedSubpicture(n, static_cast<int>(s), shapes[s]).unit);
            }
        }
    }
    return units;
}

SampleDisc writeEncodedSampleDisc(const std::filesystem::path& root, int seconds, int pieceSeconds,
                                  const SubpictureShapes& shapes) {
    if (seconds < 2 || pieceSeconds < 1) {
        throw std::runtime_error("a sample feature lasts at least 2 seconds, a piece at least 1");
    }
    return writeEncodedSampleDisc(root, seconds,
                                  encodeSamplePieces(std::min(seconds, pieceSeconds)), shapes);
}

SampleDisc writeEncodedSampleDisc(const std::filesystem::path& root, int seconds,
                                  const EncodedSamplePieces& pieces,
                                  const SubpictureShapes& shapes) {
    if (seconds < 2) {
        throw std::runtime_error("a sample feature lasts at least 2 seconds");
    }
    SampleDisc disc{root / "HVDVD_TS" / "FEATURE_1.EVO", root / "HVDVD_TS" / "FEATURE_2.EVO",
                    root / "HVDVD_TS" / "FEATURE_3.EVO", root / "ADV_OBJ" / "VPLST000.XPL"};
    Streams streams = streamsOf(pieces);
    std::filesystem::create_directories(root / "HVDVD_TS");
    std::filesystem::create_directories(root / "ADV_OBJ");
    const int pictures = seconds * kPicturesPerSecond;
    const int firstPart = firstFilePictures(seconds);
    writePart(disc.feature1, streams, seconds, 0, firstPart, shapes);
    writePart(disc.feature2, streams, seconds, firstPart, pictures, shapes);
    writePart(disc.feature3, streams, seconds, pictures, pictures + kGroupPictures, shapes);
    writeSamplePlaylist(disc.playlist, seconds, firstPart / kPicturesPerSecond, "H.264");
    return disc;
}

}  // namespace tarnwick::sample
