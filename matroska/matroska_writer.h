#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/file_io.h"
#include "matroska/cues_element.h"
#include "matroska/segment_info.h"
#include "matroska/track_settings.h"
#include "matroska/tracks_element.h"

namespace tarnwick::matroska {

// Writes a Matroska file in one pass: tracks, then frames, then finish().
//
// The file is laid out as
//   EBML header | Segment: SeekHead, Info, Tracks, Cluster..., Cues, Chapters
// Clusters go out as frames come, through the file's buffer; what only the
// end knows (the sizes of the segment and of each cluster, the Duration,
// the SeekHead, the Tracks) is written into room kept for it. Tracks may so
// be added while frames are written, as a stream first shows what its track
// needs (or first appears) after others have begun; Tracks that outgrow
// their room (kTracksRoom) go after the Chapters, where the SeekHead finds
// them. The EBML header goes in
// last of all, over a Void of its length: until finish() has written
// everything else, the file is no Matroska file to any reader, so a file
// whose writing broke off (a full disk, an error, a crash) never passes for
// a whole one.
//
// Frames come in the order they are stored: each track's in decoding
// order, the tracks interleaved by time by the caller. Their times may go
// back (a B picture shown before the picture stored ahead of it, audio a
// little behind the video) but never before 0 and never more than 32.768 s
// before the cluster they go into, which is as far back as a block reaches.
// A new cluster starts at every video key frame, and after 5 s or 5 MiB
// without one; a cluster's time never goes back.
//
// The seek index has a point for every video key frame and every subtitle
// block. Errors: std::invalid_argument for a description or a frame the
// file cannot hold, std::logic_error for a call out of turn (nothing is
// written then and the writer goes on); CommandError "Stream write error"
// when the file cannot be written, after which every call but the
// destructor throws it again.
class MatroskaWriter {
  public:
    // A new cluster starts at a frame this far after the cluster's time
    // (in units of the timestamp scale), or once it holds this many bytes.
    static constexpr std::int64_t kClusterSpanTicks = 5000;
    static constexpr std::int64_t kClusterBytes = 5 << 20;
    // Room for the Tracks at the head: some 40 tracks with names and
    // private data.
    static constexpr std::size_t kTracksRoom = 32768;

    // Writes the head of the file. Throws CommandError.
    MatroskaWriter(std::unique_ptr<OutputFile> file, SegmentInfo info);
    // Leaves the file as it stands: without finish() no Matroska file.
    ~MatroskaWriter();
    MatroskaWriter(const MatroskaWriter&) = delete;
    MatroskaWriter& operator=(const MatroskaWriter&) = delete;

    // Before the track's first frame and before finish() (else
    // std::logic_error); the number must be new. Throws
    // std::invalid_argument (see checkTrack()).
    void addTrack(const TrackSettings& track);

    // One frame of a track, at its presentation time. A duration that the
    // track's default duration does not already say is written with the
    // block (a BlockGroup instead of a SimpleBlock). Throws
    // std::invalid_argument for an unknown track, an empty frame, a time
    // before 0, too far back or past 10^18 ns, a duration below 0 or past
    // 10^18 ns; CommandError.
    void addFrame(std::uint64_t track, std::int64_t timestampNs,
                  std::span<const std::uint8_t> frame, bool keyFrame,
                  std::optional<std::int64_t> durationNs = std::nullopt);

    // The chapters of the file's one edition, replacing any given before.
    // At finish() they are sorted by start, and those that start at or
    // after the end of the last frame are left out (a file cut short keeps
    // the chapters it reaches). Throws std::invalid_argument for a chapter
    // before 0.
    void setChapters(std::vector<Chapter> chapters);

    // Ends the last cluster, writes the index and the chapters, fills in
    // sizes, Duration and SeekHead, writes the EBML header and closes the
    // file: a valid file of every frame added so far. Later calls do
    // nothing. Throws CommandError "Stream write error".
    void finish();

    const std::string& path() const { return file_->path(); }
    // Where the frames added so far end (the file's Duration), in ns.
    std::int64_t endNs() const { return endNs_; }

  private:
    struct Track {
        std::uint64_t number = 0;
        TrackKind kind = TrackKind::Video;
        std::int64_t defaultDurationNs = 0;
        std::optional<std::int64_t> lastTicks;  // the time of its last frame
    };
    struct Cluster {
        std::int64_t position = 0;  // of the Cluster element in the file
        std::int64_t dataStart = 0;
        std::int64_t ticks = 0;
        bool empty = true;
    };

    void checkWritable() const;
    Track& findTrack(std::uint64_t number);
    std::int64_t segmentOffset(std::int64_t filePosition) const;
    bool needsNewCluster(const Track& track, std::int64_t ticks, bool keyFrame) const;
    void writeTracks();
    void openCluster(std::int64_t ticks);
    void closeCluster();
    void writeBlock(Track& track, std::int64_t ticks, std::int64_t relativeTicks,
                    std::span<const std::uint8_t> frame, bool keyFrame,
                    std::optional<std::int64_t> blockDurationNs);
    void write(std::span<const std::uint8_t> bytes);
    void write(const ElementHead& head);
    void writeAt(std::int64_t position, std::span<const std::uint8_t> bytes);

    std::unique_ptr<OutputFile> file_;
    std::int64_t headerAt_ = 0;
    std::int64_t segmentSizeAt_ = 0;
    std::int64_t segmentDataStart_ = 0;
    std::int64_t seekHeadAt_ = 0;
    std::int64_t infoAt_ = 0;
    std::int64_t durationAt_ = 0;
    std::int64_t tracksRoomAt_ = 0;
    std::optional<std::int64_t> tracksAt_;  // none when the file has no track

    std::vector<TrackSettings> specs_;
    std::vector<Track> tracks_;
    std::vector<Chapter> chapters_;
    std::optional<Cluster> cluster_;
    std::optional<std::int64_t> lastClusterTicks_;
    std::vector<CuePoint> cues_;
    EbmlBuffer scratch_;  // small elements written now and then, without new memory
    std::int64_t endNs_ = 0;
    // Set while a write is under way: one that threw leaves it set.
    bool broken_ = false;
    bool finished_ = false;
};

}  // namespace tarnwick::matroska
