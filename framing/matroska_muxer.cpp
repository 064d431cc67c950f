/*
 * Gathers the streams' frames into one Matroska file. Each SourceStream gets a Track with a framer
 * whose callbacks lead back to takeFrame. Frames wait in per-track queues until they have a source
 * file, meaning an offset in offsets_. writeReady then writes them in time order across tracks.
 * notePacket watches the first video track's stamps: each new file of a sequence gets an offset
 * that keeps its stamps as they are, or, when they start over, moves them on past the previous
 * file. splitNs_ tells late frames of the old file from early ones of the new. The file's zero
 * (startNs_) is chosen once enough frames have been seen. Frames before it are dropped, except
 * subpictures, which are moved to zero.
 */
#include "framing/matroska_muxer.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "base/text_format.h"

namespace tarnwick::framing {
namespace {

// Frames are held until the file's zero is known: until every named video
// and audio stream has shown its first frame, or this much is held.
constexpr std::size_t kStartHoldBytes = std::size_t{24} << 20;
constexpr std::int64_t kStartHoldNs = 5'000'000'000;

// Once the zero is known, a frame is written when the newest frame seen lies
// this far after it: the streams of a program stream lie close together, a
// subpicture a few seconds ahead of its time at most.
constexpr std::int64_t kInterleaveNs = 3'000'000'000;
// A byte bound as well as a time bound. Once more than this is queued, writeReady settles every
// file offset and writes regardless of the interleave window.
constexpr std::size_t kInterleaveBytes = std::size_t{32} << 20;

// A file of a sequence starts over when its first picture lies this far
// before where the pictures so far ended.
constexpr std::int64_t kStartOverNs = 1'000'000'000;

// Names a stream in warnings by its kind and its code byte in hex.
std::string describe(const SourceStream& stream) {
    const char* kind = stream.kind == StreamKind::Video   ? "Video"
                       : stream.kind == StreamKind::Audio ? "Audio"
                                                          : "Subpicture";
    return std::string(kind) + " stream 0x" + hex2(static_cast<std::uint8_t>(stream.code));
}

}  // namespace

MatroskaMuxer::MatroskaMuxer(std::unique_ptr<OutputFile> file, const matroska::SegmentInfo& info,
                             std::vector<PlannedTrack> planned, Framer::WarningSink warnings,
                             FramerFactory factory)
    : writer_(std::move(file), info), warnings_(std::move(warnings)), factory_(std::move(factory)) {
    // Planned streams are created first, so they take track numbers 1, 2, … in plan order. Streams
    // met later get the following numbers.
    for (PlannedTrack& track : planned) {
        Track& made = trackOf(track.stream);
        made.label = std::move(track.label);
    }
}

MatroskaMuxer::~MatroskaMuxer() = default;

MatroskaMuxer::Track& MatroskaMuxer::trackOf(const SourceStream& stream) {
    // A linear search by kind and code. The first sighting of a stream creates its track.
    for (const std::unique_ptr<Track>& track : tracks_) {
        if (track->stream == stream) {
            return *track;
        }
    }
    auto track = std::make_unique<Track>();
    track->stream = stream;
    track->number = nextNumber_++;
    // A new track starts in the file now being read, so its first frame settles against this
    // file's offset.
    track->source = source_;
    Track* self = track.get();
    // The callbacks hold a raw Track pointer. That pointer stays valid because each Track lives on
    // the heap behind a unique_ptr in tracks_, and tracks are never removed.
    track->framer = factory_(
        stream.coding, [this, self](const Frame& frame) { takeFrame(*self, frame); },
        [this, self](const std::string& text) { warn(describe(self->stream) + ": " + text); });
    if (!track->framer) {
        warn(describe(stream) + " is not written: a Matroska file takes no stream of its coding.");
    } else if (!reference_ && stream.kind == StreamKind::Video) {
        // The first video stream is the one the others keep time with.
        reference_ = self;
    }
    tracks_.push_back(std::move(track));
    return *self;
}

void MatroskaMuxer::startSource() {
    ++source_;
    // Without video the stamps are kept as they are.
    offsets_.push_back(reference_ != nullptr ? std::nullopt : offsets_.back());
    splitNs_.push_back(0);
}

void MatroskaMuxer::addChunk(const SourceStream& stream, const PayloadChunk& chunk,
                             std::span<const std::uint8_t> data) {
    Track& track = trackOf(stream);
    if (!track.framer) {
        return;
    }
    if (chunk.startsPacket) {
        // Only the reference track's stamps decide where a file starts, and only packets that
        // carry a stamp count.
        if (chunk.packetHasPts && isReference(track)) {
            notePacket(chunk.packetPts);
        }
        track.framer->startPacket(
            chunk.packetHasPts ? std::optional(chunk.packetPts) : std::nullopt,
            std::span(chunk.substreamHeader.data(), chunk.substreamHeaderLength));
    }
    track.framer->addPayload(data);
    // Each chunk may have completed frames, so the write queue is checked after every chunk.
    writeReady(false);
}

bool MatroskaMuxer::isReference(const Track& track) const {
    return reference_ == &track;
}

// The first stamp of the reference stream in a file of the sequence tells
// whether the file starts over.
void MatroskaMuxer::notePacket(std::uint32_t pts) {
    const std::int64_t stampNs = referenceClock_.timeNs(pts);
    // This is the first reference stamp in this file. The code finds the latest known offset of an
    // earlier file to compare against.
    if (!offsets_[source_]) {
        std::int64_t before = 0;
        for (std::size_t k = source_; k-- > 0;) {
            if (offsets_[k]) {
                before = *offsets_[k];
                break;
            }
        }
        // The file starts over when its first stamp, moved by the earlier offset, lies more than a
        // second before the reference's latest stamp.
        const bool startsOver =
            referenceLastNs_ && stampNs + before + kStartOverNs < *referenceLastNs_;
        // Example: the old file ended at 100 s, the new stamp is 0.5 s, the earlier offset is 0,
        // and frames last 40 ms. The offset becomes 99.54 s, so 0.5 s lands just after the old
        // end, and the split becomes 99.5 s. If the file does not start over, the earlier offset
        // is kept.
        offsets_[source_] = startsOver ? *referenceLastNs_ + referenceFrameNs_ - stampNs : before;
        splitNs_[source_] = startsOver ? *referenceLastNs_ - before - kStartOverNs / 2 : 0;
        // Frames already waiting for this file's offset can now be settled.
        settleAll();
    }
    const std::int64_t at = stampNs + *offsets_[source_];
    // Keeps the largest offset-applied stamp, so a stamp that goes backwards does not lower the
    // end that the next file is compared with.
    referenceLastNs_ = std::max(referenceLastNs_.value_or(at), at);
}

void MatroskaMuxer::takeFrame(Track& track, const Frame& frame) {
    PendingFrame pending;
    pending.bytes.assign(frame.bytes.begin(), frame.bytes.end());
    pending.timeNs = frame.timeNs;
    pending.durationNs = frame.durationNs;
    pending.keyFrame = frame.keyFrame;
    pendingBytes_ += pending.bytes.size();
    track.pending.push_back(std::move(pending));
    ++track.unsettled;
    if (isReference(track)) {
        // The reference's latest frame duration is what a starting-over file leaves as its gap
        // after the old end.
        referenceFrameNs_ = frame.durationNs;
    }
    settle(track);
}

// Gives the track's newest frames their file. After a file that starts
// over, frames of the file before may still come: they lie above the
// split, the new file's below it; once one of the new file's came, all
// later ones are.
void MatroskaMuxer::settle(Track& track) {
    while (track.unsettled > 0) {
        // Unsettled frames sit at the back of pending, so the oldest unsettled frame is at size
        // minus unsettled.
        PendingFrame& frame = track.pending[track.pending.size() - track.unsettled];
        while (track.source < source_) {
            const std::size_t next = track.source + 1;
            // The next file's offset is not known yet. This frame and the ones after it stay
            // unsettled until notePacket or writeReady fills it in.
            if (!offsets_[next]) {
                return;
            }
            const bool startsOver = *offsets_[next] != offsets_[track.source].value_or(0);
            // In a file that starts over, a frame stamped at or above the split still belongs to
            // the old file. The track then stays there for now.
            if (startsOver && frame.timeNs >= splitNs_[next]) {
                break;
            }
            track.source = next;
        }
        frame.source = track.source;
        --track.unsettled;
        const std::int64_t at = frame.timeNs + offsets_[track.source].value_or(0);
        // firstNs and endNs are on the file's clock, meaning the offset is applied. endNs keeps
        // the largest frame end seen.
        track.endNs =
            track.firstNs ? std::max(track.endNs, at + frame.durationNs) : at + frame.durationNs;
        if (!track.firstNs) {
            track.firstNs = at;
        }
        newestNs_ = std::max(newestNs_, at);
    }
}

void MatroskaMuxer::settleAll() {
    for (const std::unique_ptr<Track>& track : tracks_) {
        settle(*track);
    }
}

// Known once every video and audio stream with a framer has shown a frame.
bool MatroskaMuxer::startKnown() const {
    bool anyFrame = false;
    for (const std::unique_ptr<Track>& track : tracks_) {
        // At least one frame must exist, so a source with only subpictures, or with no frames at
        // all, doesn't count as known.
        anyFrame = anyFrame || track->firstNs;
        // Subpicture tracks and tracks without a framer are not waited for.
        if (track->framer && track->stream.kind != StreamKind::Subpicture && !track->firstNs) {
            return false;
        }
    }
    return anyFrame;
}

void MatroskaMuxer::decideStart() {
    std::optional<std::int64_t> earliest;
    std::optional<std::int64_t> earliestOfAll;
    for (const std::unique_ptr<Track>& track : tracks_) {
        if (!track->firstNs) {
            continue;
        }
        earliestOfAll = std::min(earliestOfAll.value_or(*track->firstNs), *track->firstNs);
        if (track->stream.kind != StreamKind::Subpicture) {
            // Video and audio decide the zero. Subpictures decide it only when no other track has
            // shown a frame.
            earliest = std::min(earliest.value_or(*track->firstNs), *track->firstNs);
        }
        // The first video track in tracks_ order that has a frame. Its first time later shifts the
        // chapters.
        if (track->stream.kind == StreamKind::Video && !video0FirstNs_) {
            video0FirstNs_ = track->firstNs;
        }
    }
    startNs_ = earliest ? earliest : earliestOfAll;
}

void MatroskaMuxer::writeReady(bool all) {
    if (!startNs_) {
        std::optional<std::int64_t> oldest;
        for (const std::unique_ptr<Track>& track : tracks_) {
            if (track->firstNs) {
                oldest = std::min(oldest.value_or(*track->firstNs), *track->firstNs);
            }
        }
        // The hold also ends when the frames seen span more than five seconds, so a stream that
        // never shows a frame can't stall the file.
        const bool heldLong = oldest && newestNs_ - *oldest > kStartHoldNs;
        if (!all && !startKnown() && pendingBytes_ < kStartHoldBytes && !heldLong) {
            return;
        }
        decideStart();
        // Nothing has a frame yet, so there is nothing to write.
        if (!startNs_) {
            return;
        }
    }
    const bool pressed = pendingBytes_ > kInterleaveBytes;
    if (all || pressed) {
        // A file whose first picture never came goes on from the one before.
        for (std::size_t k = 1; k < offsets_.size(); ++k) {
            if (!offsets_[k]) {
                offsets_[k] = offsets_[k - 1];
            }
        }
        settleAll();
    }
    for (;;) {
        Track* next = nullptr;
        std::int64_t nextAt = std::numeric_limits<std::int64_t>::max();
        for (const std::unique_ptr<Track>& track : tracks_) {
            if (track->pending.empty()) {
                continue;
            }
            // Only each track's front frame is a candidate. Frames within a track are written in
            // the order they arrived.
            const PendingFrame& front = track->pending.front();
            // A frame whose file is not known yet waits for its first picture.
            if (!front.source) {
                continue;
            }
            const std::int64_t at = front.timeNs + *offsets_[*front.source];
            if (at < nextAt) {
                nextAt = at;
                next = track.get();
            }
        }
        // Without force or pressure, only frames at least three seconds older than the newest one
        // seen are written. Later frames of other tracks may still come earlier than that.
        if (next == nullptr || (!all && !pressed && nextAt > newestNs_ - kInterleaveNs)) {
            return;
        }
        PendingFrame frame = std::move(next->pending.front());
        next->pending.pop_front();
        pendingBytes_ -= frame.bytes.size();
        writeFrame(*next, frame);
    }
}

void MatroskaMuxer::writeFrame(Track& track, PendingFrame& frame) {
    if (!track.added) {
        // The track enters the file when its first frame is written, using the framer's settings
        // at that moment. If the framer gives none yet, this frame is not written.
        std::optional<matroska::TrackSettings> settings = track.framer->track();
        if (!settings) {
            return;
        }
        settings->number = track.number;
        settings->language = track.label.language;
        settings->name = track.label.name;
        settings->isDefault = track.label.isDefault;
        writer_.addTrack(*settings);
        track.added = true;
        track.codecId = settings->codecId;
        track.defaultDurationNs = settings->defaultDurationNs;
    }
    // Example: a frame stamped 1.2 s with offset 0 and a zero of 1.0 s is written at 0.2 s.
    std::int64_t at = frame.timeNs + *offsets_[*frame.source] - *startNs_;
    if (at < 0) {
        // Video and audio before the zero are dropped and counted. Subpictures are kept at zero
        // instead.
        if (track.stream.kind != StreamKind::Subpicture) {
            ++track.framesBefore;
            return;
        }
        at = 0;
    }
    // A duration is stored only when it is positive and differs from the track's default.
    const std::optional<std::int64_t> duration =
        frame.durationNs > 0 && frame.durationNs != track.defaultDurationNs
            ? std::optional(frame.durationNs)
            : std::nullopt;
    try {
        writer_.addFrame(track.number, at, frame.bytes, frame.keyFrame, duration);
        ++track.frames;
    } catch (const std::invalid_argument& refused) {
        // A track whose frames the writer refuses warns only once, however many frames are
        // refused.
        if (!track.refusedOnce) {
            track.refusedOnce = true;
            warn(describe(track.stream) + ": " + refused.what());
        }
    }
}

void MatroskaMuxer::setChapters(std::vector<matroska::Chapter> chapters) {
    chapters_ = std::move(chapters);
}

void MatroskaMuxer::finish() {
    // A second call does nothing.
    if (finished_) {
        return;
    }
    for (const std::unique_ptr<Track>& track : tracks_) {
        if (track->framer) {
            // Framers hold their last frame until they finish, so this must run before the final
            // forced write.
            track->framer->finish();
        }
    }
    writeReady(true);
    // Chapters are counted from the first video picture. If audio started 200 ms earlier, the zero
    // is 200 ms before that picture and every chapter moves 200 ms later. Chapters that would fall
    // before zero are dropped.
    const std::int64_t shift = startNs_ && video0FirstNs_ ? *video0FirstNs_ - *startNs_ : 0;
    std::vector<matroska::Chapter> chapters;
    for (matroska::Chapter chapter : chapters_) {
        chapter.startNs += shift;
        if (chapter.startNs >= 0) {
            chapters.push_back(std::move(chapter));
        }
    }
    writer_.setChapters(std::move(chapters));
    writer_.finish();
    finished_ = true;
    // The warnings come after the file is finished, with the final counts.
    for (const std::unique_ptr<Track>& track : tracks_) {
        if (track->framesBefore > 0) {
            warn(describe(track->stream) + ": " + std::to_string(track->framesBefore) +
                 " frames before the file's start are left out.");
        }
    }
}

std::vector<MuxedTrack> MatroskaMuxer::tracks() const {
    std::vector<MuxedTrack> muxed;
    for (const std::unique_ptr<Track>& track : tracks_) {
        if (track->added) {
            muxed.push_back(
                {track->stream, track->number, track->codecId, track->frames, track->framesBefore});
        }
    }
    // Tracks are listed in track-number order, whatever order they were created in.
    std::sort(muxed.begin(), muxed.end(),
              [](const MuxedTrack& a, const MuxedTrack& b) { return a.number < b.number; });
    return muxed;
}

void MatroskaMuxer::warn(const std::string& text) {
    if (warnings_) {
        warnings_(text);
    }
}

}  // namespace tarnwick::framing
