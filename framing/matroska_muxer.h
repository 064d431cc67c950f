#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/file_io.h"
#include "framing/framer.h"
#include "framing/framers.h"
#include "framing/stream_clock.h"
#include "matroska/matroska_writer.h"
#include "ps/payload_chunk.h"

namespace tarnwick::framing {

// One stream of the source, by its kind and the byte that names it.
struct SourceStream {
    StreamKind kind = StreamKind::Video;
    StreamCode code = kNoStream;
    StreamCoding coding;

    // The order of the file's tracks: video, audio, subpictures, each by id.
    auto operator<=>(const SourceStream& other) const {
        return std::pair(kind, code) <=> std::pair(other.kind, other.code);
    }
    bool operator==(const SourceStream& other) const {
        return kind == other.kind && code == other.code;
    }
};

// What a track says of itself besides its codec.
struct TrackLabel {
    std::string language;  // ISO 639 ("en", "deu"); empty: undetermined
    std::string name;      // empty: none
    bool isDefault = false;
};

// What the muxer wrote of one stream, for the log and the report.
struct MuxedTrack {
    SourceStream stream;
    std::uint64_t number = 0;
    std::string codecId;
    std::int64_t frames = 0;
    std::int64_t framesBefore = 0;  // left out: they lie before the file's start
};

// Writes the streams of a program stream into one Matroska file, in the one
// pass that reads the source: each stream's payload goes through its framer,
// the frames are put in order of time across the tracks, and the writer
// stores them.
//
// Times: every track keeps the distances its own time stamps give. The
// file's zero is the earliest first frame of the video and audio tracks
// (video stream 0's first picture, unless a track starts before it, which
// then moves the others later, as the mkvmerge job does); nothing lies
// before it. A file of a sequence (a feature's second file, a title's next
// clip) whose stamps start over runs on from where the first video track
// ended; stamps that go on, with a gap or without, are kept.
class MatroskaMuxer {
  public:
    // The streams named here become the file's first tracks, in this order,
    // with their labels; streams met later that are not named follow as
    // they appear, undetermined, without a name.
    struct PlannedTrack {
        SourceStream stream;
        TrackLabel label;
    };

    // Makes a stream's framer; makeFramer() unless a test gives its own.
    using FramerFactory = std::function<std::unique_ptr<Framer>(
        const StreamCoding&, Framer::FrameSink, Framer::WarningSink)>;

    MatroskaMuxer(std::unique_ptr<OutputFile> file, const matroska::SegmentInfo& info,
                  std::vector<PlannedTrack> planned, Framer::WarningSink warnings,
                  FramerFactory factory = makeFramer);
    ~MatroskaMuxer();
    MatroskaMuxer(const MatroskaMuxer&) = delete;
    MatroskaMuxer& operator=(const MatroskaMuxer&) = delete;

    // The next file of the sequence begins (not called for the first).
    void startSource();
    // One payload chunk of a stream, as the demux pass hands it over.
    void addChunk(const SourceStream& stream, const PayloadChunk& chunk,
                  std::span<const std::uint8_t> data);
    // The chapters, with their times counted from video stream 0's first
    // picture; they move with it.
    void setChapters(std::vector<matroska::Chapter> chapters);
    // Ends every stream and writes the file's end: a valid file of all that
    // was added. Throws CommandError "Stream write error".
    void finish();

    const std::string& path() const { return writer_.path(); }
    std::vector<MuxedTrack> tracks() const;

  private:
    struct PendingFrame {
        std::vector<std::uint8_t> bytes;
        std::int64_t timeNs = 0;  // on the stream's clock
        std::int64_t durationNs = 0;
        bool keyFrame = true;
        // The file of the sequence it came from, once settled.
        std::optional<std::size_t> source;
    };
    struct Track {
        SourceStream stream;
        TrackLabel label;
        std::uint64_t number = 0;
        std::unique_ptr<Framer> framer;
        std::deque<PendingFrame> pending;
        std::size_t unsettled = 0;            // frames at the back of `pending` without a source
        std::size_t source = 0;               // the file its latest settled frame came from
        std::optional<std::int64_t> firstNs;  // on the file's clock: offsets applied
        std::int64_t endNs = 0;
        bool added = false;
        bool refusedOnce = false;
        std::string codecId;
        std::int64_t defaultDurationNs = 0;
        std::int64_t frames = 0;
        std::int64_t framesBefore = 0;
    };

    Track& trackOf(const SourceStream& stream);
    bool isReference(const Track& track) const;
    void notePacket(std::uint32_t pts);
    void takeFrame(Track& track, const Frame& frame);
    void settle(Track& track);
    void settleAll();
    bool startKnown() const;
    void decideStart();
    void writeReady(bool all);
    void writeFrame(Track& track, PendingFrame& frame);
    void warn(const std::string& text);

    matroska::MatroskaWriter writer_;
    Framer::WarningSink warnings_;
    FramerFactory factory_;
    std::vector<std::unique_ptr<Track>> tracks_;
    Track* reference_ = nullptr;  // the first video track with a framer
    std::uint64_t nextNumber_ = 1;
    // Per file of the sequence: what its stamps are moved by, known at the
    // first time stamp of the first video stream in it (at once without
    // video); and the stamp below which a frame is the new file's, where it
    // starts over (frames of the file before may come after the new file
    // has begun, as the framers hold a frame until the next one starts).
    std::vector<std::optional<std::int64_t>> offsets_{std::int64_t{0}};
    std::vector<std::int64_t> splitNs_{0};
    std::size_t source_ = 0;
    StreamClock referenceClock_;
    std::optional<std::int64_t> referenceLastNs_;  // its latest stamp, offset applied
    std::int64_t referenceFrameNs_ = 0;            // how long its latest frame lasted
    std::optional<std::int64_t> startNs_;          // the file's zero on the tracks' clock
    std::optional<std::int64_t> video0FirstNs_;
    std::int64_t newestNs_ = 0;
    std::size_t pendingBytes_ = 0;
    std::vector<matroska::Chapter> chapters_;
    bool finished_ = false;
};

}  // namespace tarnwick::framing
