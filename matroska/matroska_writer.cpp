/*
 * Writes a Matroska file in a single pass. The constructor writes the head, with Voids held in the
 * places of the EBML header, the SeekHead and the Tracks, and records the file position of each
 * piece that finish() patches later. addTrack() stores track settings. addFrame() checks each
 * frame, decides whether to start a cluster, writes the block, and collects cue points and the end
 * time. finish() appends Cues, Chapters and, if they do not fit their room, Tracks, then fills in
 * the segment size, SeekHead, Duration and finally the EBML header. broken_ is set around every
 * sequence of writes, so a write that throws leaves every later call refusing with CommandError.
 */
#include "matroska/matroska_writer.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "base/errors.h"
#include "matroska/chapters_element.h"
#include "matroska/element_ids.h"
#include "matroska/seek_head.h"
#include "matroska/segment_head.h"

namespace tarnwick::matroska {
namespace {

// Far beyond any film, and far from overflowing when a duration is added.
constexpr std::int64_t kLargestTimeNs = 1'000'000'000'000'000'000;

// A block's time relative to its cluster's is a signed 16-bit number.
constexpr std::int64_t kEarliestRelativeTicks = -32768;

// SimpleBlock and Block flags.
constexpr std::uint8_t kKeyFrameFlag = 0x80;

// Rounds to the nearest tick, with halves going up, for non-negative times. With a scale of
// 1,000,000 ns, 1,499,999 ns gives 1 tick and 1,500,000 ns gives 2.
std::int64_t toTicks(std::int64_t ns) {
    return (ns + kTimestampScaleNs / 2) / kTimestampScaleNs;
}

// Used only in error messages. It truncates, so 1,999,999 ns reads as "1 ms".
std::string milliseconds(std::int64_t ns) {
    return std::to_string(ns / 1'000'000) + " ms";
}

}  // namespace

// Every recorded position is an absolute file position measured from headerAt_, so the file need
// not start at offset 0.
MatroskaWriter::MatroskaWriter(std::unique_ptr<OutputFile> file, SegmentInfo info)
    : file_(std::move(file)) {
    if (!file_) {
        throw std::invalid_argument("a Matroska writer needs a file");
    }
    broken_ = true;
    headerAt_ = file_->position();
    EbmlBuffer head;
    // The Void must be exactly as long as ebmlHeader(), so that finish() can overwrite it without
    // moving anything after it.
    head.putVoid(ebmlHeader().size());  // the EBML header's place, filled by finish()
    head.putId(kSegment);
    segmentSizeAt_ = headerAt_ + static_cast<std::int64_t>(head.size());
    // finish() writes kLongestSize bytes at segmentSizeAt_, so this placeholder has to take that
    // many bytes.
    head.putBytes(kUnknownSize);  // the size follows at the end
    // Positions stored in the SeekHead and the Cues are offsets from this point (see
    // segmentOffset()).
    segmentDataStart_ = headerAt_ + static_cast<std::int64_t>(head.size());
    seekHeadAt_ = segmentDataStart_;
    head.putVoid(kSeekHeadRoom);
    infoAt_ = headerAt_ + static_cast<std::int64_t>(head.size());
    const InfoElement infoElement = matroska::infoElement(info);
    // The Duration placeholder inside Info is located by the offset that infoElement() reports, so
    // that finish() can rewrite it in place.
    durationAt_ = infoAt_ + static_cast<std::int64_t>(infoElement.durationAt);
    head.putBytes(infoElement.bytes);
    tracksRoomAt_ = headerAt_ + static_cast<std::int64_t>(head.size());
    head.putVoid(kTracksRoom);
    write(head.bytes());
    broken_ = false;
}

MatroskaWriter::~MatroskaWriter() = default;

// tracks_ keeps what block writing needs. specs_ keeps the full settings for the Tracks element,
// which is built only at finish(). Frames for a number not yet added are refused by findTrack().
void MatroskaWriter::addTrack(const TrackSettings& track) {
    checkWritable();
    checkTrack(track);
    for (const Track& known : tracks_) {
        if (known.number == track.number) {
            throw std::invalid_argument("Matroska track " + std::to_string(track.number) +
                                        " is added twice");
        }
    }
    specs_.push_back(track);
    tracks_.push_back({track.number, trackKind(track.codecId), track.defaultDurationNs, {}});
}

// Every refusal happens before broken_ is set, so a rejected frame writes nothing and the writer
// stays usable.
void MatroskaWriter::addFrame(std::uint64_t trackNumber, std::int64_t timestampNs,
                              std::span<const std::uint8_t> frame, bool keyFrame,
                              std::optional<std::int64_t> durationNs) {
    checkWritable();
    Track& track = findTrack(trackNumber);
    const auto refuse = [&](const std::string& why) {
        throw std::invalid_argument("Matroska track " + std::to_string(trackNumber) +
                                    ": a frame at " + milliseconds(timestampNs) + " " + why);
    };
    if (frame.empty()) {
        refuse("holds no bytes");
    }
    if (timestampNs < 0) {
        refuse("lies before the file's start at 0");
    }
    if (timestampNs > kLargestTimeNs) {
        refuse("lies past 10^18 ns");
    }
    if (durationNs && (*durationNs < 0 || *durationNs > kLargestTimeNs)) {
        refuse("has a duration below 0 or past 10^18 ns");
    }
    const std::int64_t ticks = toTicks(timestampNs);
    const bool newCluster = needsNewCluster(track, ticks, keyFrame);
    // A new cluster takes the frame's time, but never goes back.
    const std::int64_t clusterTicks =
        newCluster ? std::max(ticks, lastClusterTicks_.value_or(ticks)) : cluster_->ticks;
    const std::int64_t relativeTicks = ticks - clusterTicks;
    // Only the lower bound needs checking. A continuing cluster is left once the time reaches
    // kClusterSpanTicks past it, and a new cluster at or after the last one's time gives 0, so a
    // positive relative time is always below 5,000. Example of a refusal: a frame at 5,000 ticks
    // for a cluster at 40,000 is -35,000, which is below -32,768.
    if (relativeTicks < kEarliestRelativeTicks) {
        refuse("lies more than 32.768 s before the frames stored ahead of it (at " +
               std::to_string(clusterTicks) + " ms): the tracks are not interleaved by time");
    }

    broken_ = true;
    if (newCluster) {
        closeCluster();
        openCluster(clusterTicks);
    }
    // The end time uses the frame's own duration or else the track's default. The block carries a
    // duration only when that duration differs from the default. A 25 ms last PCM frame on a 40 ms
    // track therefore becomes a BlockGroup, while a frame with no duration stays a SimpleBlock.
    const std::int64_t durationEndNs = durationNs.value_or(track.defaultDurationNs);
    const bool ownDuration = durationNs && *durationNs != track.defaultDurationNs;
    writeBlock(track, ticks, relativeTicks, frame, keyFrame,
               ownDuration ? durationNs : std::nullopt);
    // A maximum rather than the last value, because frame times may go back.
    endNs_ = std::max(endNs_, timestampNs + durationEndNs);
    broken_ = false;
}

// All chapters are checked before any is kept, so an invalid list leaves the earlier one in place.
void MatroskaWriter::setChapters(std::vector<Chapter> chapters) {
    checkWritable();
    for (const Chapter& chapter : chapters) {
        checkChapter(chapter);
    }
    chapters_ = std::move(chapters);
}

// The order matters: the cluster must be closed before anything is appended, each appended
// element's seek position is taken just before it is written, and the segment size is computed
// only after the last append.
void MatroskaWriter::finish() {
    if (finished_) {
        return;
    }
    checkWritable();
    broken_ = true;
    closeCluster();

    std::vector<SeekEntry> seeks = {{kInfo, static_cast<std::uint64_t>(segmentOffset(infoAt_))}};
    if (!cues_.empty()) {
        // Cue points are gathered in storage order, but their times can go back, as with B
        // pictures. The stable sort orders them by time and keeps equal times in the order they
        // were added.
        std::stable_sort(cues_.begin(), cues_.end(), [](const CuePoint& a, const CuePoint& b) {
            return a.timeTicks < b.timeTicks;
        });
        seeks.push_back({kCues, static_cast<std::uint64_t>(segmentOffset(file_->position()))});
        write(cuesElement(cues_));
    }
    std::stable_sort(chapters_.begin(), chapters_.end(),
                     [](const Chapter& a, const Chapter& b) { return a.startNs < b.startNs; });
    // Because the list is sorted, the first chapter starting at or after endNs_ marks where the
    // kept chapters end. If it is the first chapter, or the list is empty, no Chapters element or
    // seek entry is written.
    const auto reached =
        std::find_if(chapters_.begin(), chapters_.end(),
                     [&](const Chapter& chapter) { return chapter.startNs >= endNs_; });
    if (reached != chapters_.begin()) {
        seeks.push_back({kChapters, static_cast<std::uint64_t>(segmentOffset(file_->position()))});
        write(chaptersElement(std::span(chapters_.begin(), reached)));
    }
    writeTracks();
    if (tracksAt_) {
        seeks.push_back({kTracks, static_cast<std::uint64_t>(segmentOffset(*tracksAt_))});
    }

    std::array<std::uint8_t, kLongestSize> segmentSize{};
    // The size counts every byte from the segment's data start to the current end, including
    // whatever was appended above.
    encodeSize(static_cast<std::uint64_t>(segmentOffset(file_->position())), kLongestSize,
               segmentSize.data());
    writeAt(segmentSizeAt_, segmentSize);
    writeAt(seekHeadAt_, seekHeadElement(seeks));
    // When endNs_ is 0, durationElement() returns a Void of the same length, so the file carries
    // no Duration.
    writeAt(durationAt_, durationElement(endNs_));
    // Last: only now is the file a Matroska file.
    writeAt(headerAt_, ebmlHeader());
    file_->close();
    broken_ = false;
    finished_ = true;
}

// broken_ is checked first, so a writer whose write failed reports the write error even after a
// finish() that threw.
void MatroskaWriter::checkWritable() const {
    if (broken_) {
        throw CommandError("Stream write error");
    }
    if (finished_) {
        throw std::logic_error("the Matroska file " + file_->path() + " is finished");
    }
}

MatroskaWriter::Track& MatroskaWriter::findTrack(std::uint64_t number) {
    for (Track& track : tracks_) {
        if (track.number == number) {
            return track;
        }
    }
    throw std::invalid_argument("a frame of Matroska track " + std::to_string(number) +
                                ", which was not added");
}

std::int64_t MatroskaWriter::segmentOffset(std::int64_t filePosition) const {
    return filePosition - segmentDataStart_;
}

// A video key frame starts a cluster unless the current cluster has no block yet. The byte limit
// uses the current file position, so it counts every byte written since the cluster's data
// started.
bool MatroskaWriter::needsNewCluster(const Track& track, std::int64_t ticks, bool keyFrame) const {
    if (!cluster_) {
        return true;
    }
    if (track.kind == TrackKind::Video && keyFrame && !cluster_->empty) {
        return true;
    }
    return ticks - cluster_->ticks >= kClusterSpanTicks ||
           file_->position() - cluster_->dataStart >= kClusterBytes;
}

// In the room at the head when they fit, with a Void over what is left;
// else at the end, the room left void.
void MatroskaWriter::writeTracks() {
    // Leaving tracksAt_ empty here keeps Tracks out of the SeekHead. The room at the head stays
    // the Void written by the constructor.
    if (specs_.empty()) {
        return;  // a Tracks element holds one track at least
    }
    // Listed by number, however late each was added.
    std::stable_sort(specs_.begin(), specs_.end(),
                     [](const TrackSettings& a, const TrackSettings& b) {
                         return a.number < b.number;
                     });
    const Bytes tracks = tracksElement(specs_);
    // The subtraction saturates at 0 for Tracks larger than the room.
    const std::size_t left = kTracksRoom - std::min(kTracksRoom, tracks.size());
    // A single leftover byte cannot hold a Void, so in that case the Tracks go to the end instead.
    // For example, 32,767 bytes of Tracks leave 1 byte and are appended, while 32,766 bytes leave
    // a 2-byte Void.
    if (tracks.size() <= kTracksRoom && left != 1) {
        tracksAt_ = tracksRoomAt_;
        writeAt(tracksRoomAt_, tracks);
        if (left > 0) {
            scratch_.clear();
            scratch_.putVoid(left);
            writeAt(tracksRoomAt_ + static_cast<std::int64_t>(tracks.size()), scratch_.bytes());
        }
        return;
    }
    tracksAt_ = file_->position();
    write(tracks);
}

// dataStart falls just after the ID and the unknown size, which is where closeCluster() starts
// counting the cluster's size. lastClusterTicks_ outlives the cluster, so the next cluster's time
// never goes back.
void MatroskaWriter::openCluster(std::int64_t ticks) {
    Cluster cluster;
    cluster.position = file_->position();
    cluster.ticks = ticks;
    scratch_.clear();
    scratch_.putId(kCluster);
    scratch_.putBytes(kUnknownSize);  // the size follows when the cluster ends
    cluster.dataStart = cluster.position + static_cast<std::int64_t>(scratch_.size());
    scratch_.putUnsigned(kClusterTimestamp, static_cast<std::uint64_t>(ticks));
    write(scratch_.bytes());
    cluster_ = cluster;
    lastClusterTicks_ = ticks;
}

void MatroskaWriter::closeCluster() {
    if (!cluster_) {
        return;
    }
    std::array<std::uint8_t, kLongestSize> size{};
    encodeSize(static_cast<std::uint64_t>(file_->position() - cluster_->dataStart), kLongestSize,
               size.data());
    // The 4 skips the Cluster ID, whose EBML ID takes four bytes. The size replaces the
    // kUnknownSize placeholder written by openCluster().
    writeAt(cluster_->position + 4, size);
    cluster_.reset();
}

void MatroskaWriter::writeBlock(Track& track, std::int64_t ticks, std::int64_t relativeTicks,
                                std::span<const std::uint8_t> frame, bool keyFrame,
                                std::optional<std::int64_t> blockDurationNs) {
    // The block's own header: track number, time relative to the cluster's,
    // flags. Without lacing, the frame follows whole.
    std::array<std::uint8_t, kLongestSize + 3> header{};
    // The track number is coded as an EBML size. For example, numbers up to 126 take one byte.
    const int numberBytes = sizeLength(track.number);
    encodeSize(track.number, numberBytes, header.data());
    // Casting through int16_t gives the two's-complement form, so -40 is stored as 0xFF 0xD8, high
    // byte first.
    const auto relative = static_cast<std::uint16_t>(static_cast<std::int16_t>(relativeTicks));
    std::size_t headerBytes = static_cast<std::size_t>(numberBytes);
    header[headerBytes++] = static_cast<std::uint8_t>(relative >> 8);
    header[headerBytes++] = static_cast<std::uint8_t>(relative);
    // The + 1 counts the flags byte, which is appended only in the branch below.
    const std::uint64_t blockBytes = headerBytes + 1 + frame.size();

    // Taken before the outer element's head is written, so the cue points at the SimpleBlock or
    // BlockGroup itself.
    const std::int64_t blockAt = file_->position();
    if (blockDurationNs) {
        // A Block is a key frame when it references no other.
        header[headerBytes++] = 0;
        scratch_.clear();
        scratch_.putUnsigned(kBlockDuration, static_cast<std::uint64_t>(toTicks(*blockDurationNs)));
        if (!keyFrame) {
            // The reference is the track's previous frame, as a negative tick offset, or 0 when
            // the track has no earlier frame.
            scratch_.putSigned(kReferenceBlock, track.lastTicks ? *track.lastTicks - ticks : 0);
        }
        const ElementHead block(kBlock, blockBytes);
        // The BlockGroup's size covers the Block's head, the Block's body and the BlockDuration
        // and ReferenceBlock children, which follow the frame in that order.
        write(ElementHead(kBlockGroup, block.size() + blockBytes + scratch_.size()));
        write(block);
        write(std::span(header.data(), headerBytes));
        write(frame);
        write(scratch_.bytes());
    } else {
        header[headerBytes++] = keyFrame ? kKeyFrameFlag : 0;
        write(ElementHead(kSimpleBlock, blockBytes));
        write(std::span(header.data(), headerBytes));
        write(frame);
    }
    cluster_->empty = false;
    track.lastTicks = ticks;

    // Cue points go to every video key frame and every subtitle block. The cluster position is
    // relative to the segment, and the block position is relative to the cluster's data start.
    if ((track.kind == TrackKind::Video && keyFrame) || track.kind == TrackKind::Subtitles) {
        cues_.push_back({static_cast<std::uint64_t>(ticks),
                         static_cast<std::uint64_t>(segmentOffset(cluster_->position)),
                         static_cast<std::uint64_t>(blockAt - cluster_->dataStart), track.number});
    }
}

void MatroskaWriter::write(std::span<const std::uint8_t> bytes) {
    file_->write(bytes.data(), bytes.size());
}

void MatroskaWriter::write(const ElementHead& head) {
    file_->write(head.data(), head.size());
}

// Overwrites bytes written earlier, so it is used only for the reserved places recorded by the
// constructor and by openCluster().
void MatroskaWriter::writeAt(std::int64_t position, std::span<const std::uint8_t> bytes) {
    file_->writeAt(position, bytes.data(), bytes.size());
}

}  // namespace tarnwick::matroska
