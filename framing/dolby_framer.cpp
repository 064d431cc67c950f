/*
 * Frames a Dolby Digital or Dolby Digital Plus stream into Matroska blocks. probe sizes each frame
 * from its header. takeUnit starts a new block at each independent frame, first flushing the
 * previous block, and appends the frames that follow it. flush sends the gathered block with the
 * time and duration of its head frame, and fixes the track settings from the first block it sends.
 */
#include "framing/dolby_framer.h"

#include <utility>

namespace tarnwick::framing {
namespace {

// Room for an independent frame and its dependent frames: more is damage.
constexpr std::size_t kMaxBlockBytes = 64 * 1024;

}  // namespace

DolbyFramer::DolbyFramer(FrameSink frames, WarningSink warnings)
    : ScannedFramer(std::move(frames), std::move(warnings), "Dolby Digital stream",
                    SyncPattern{0, {0x0B}}) {}

// Bytes that cannot begin a sync word get a default probe. With the sync word but fewer than
// kDolbyHeaderBytes bytes, the verdict is NeedMore, and a full header gives a Unit of the frame's
// size.
UnitProbe DolbyFramer::probe(std::span<const std::uint8_t> bytes, bool /*resyncing*/) {
    if (bytes[0] != 0x0B || (bytes.size() >= 2 && bytes[1] != 0x77)) {
        return {};
    }
    if (bytes.size() < kDolbyHeaderBytes) {
        return {UnitProbe::Verdict::NeedMore, 0};
    }
    const auto frame = readDolbyFrame(bytes);
    if (!frame) {
        return {};
    }
    return {UnitProbe::Verdict::Unit, frame->size};
}

void DolbyFramer::takeUnit(std::span<const std::uint8_t> unit, std::uint64_t offset) {
    const DolbyFrame frame = *readDolbyFrame(unit);
    // A frame with substreamId 0 that is not dependent begins a block. An independent substream
    // with a higher id is appended to the current block like a dependent frame.
    const bool independent = !frame.dependent && frame.substreamId == 0;
    if (independent) {
        flush();
        blockTime_ = timeline().next(times().takeAt(offset), frame.samples, frame.sampleRate);
        head_ = frame;
        block_.assign(unit.begin(), unit.end());
        locations_ = frame.locations;
        enhanced_ = frame.enhanced;
        return;
    }
    if (!head_) {
        damage().add("dependent frame without its independent frame", unit.size());
        return;
    }
    // Blocks are capped at 64 KiB. A frame that would pass that limit is dropped and counted as
    // damage.
    if (block_.size() + unit.size() > kMaxBlockBytes) {
        damage().add("dependent frame past the room of a block", unit.size());
        return;
    }
    block_.insert(block_.end(), unit.begin(), unit.end());
    // Only dependent frames add locations; an appended independent substream adds bytes but no
    // channels.
    if (frame.dependent) {
        locations_ |= frame.locations;
    }
    // Any appended frame marks the track as E-AC-3, so an AC-3 core followed by dependent E-AC-3
    // frames becomes A_EAC3.
    enhanced_ = true;
}

void DolbyFramer::flush() {
    if (!head_) {
        return;
    }
    // The duration comes from the head frame alone: 1536 samples at 48 kHz make 32 ms.
    const std::int64_t duration = SampleTimeline::samplesToNs(head_->samples, head_->sampleRate);
    // The track is set only once, so later blocks with other rates or channels do not change it.
    if (!track_) {
        matroska::TrackSettings track;
        track.codecId = enhanced_ ? "A_EAC3" : "A_AC3";
        track.defaultDurationNs = duration;
        track.audio =
            matroska::AudioSettings{static_cast<double>(head_->sampleRate),
                                    static_cast<std::uint32_t>(channelCount(locations_)), 0};
        track_ = std::move(track);
    }
    send(block_, blockTime_, duration, true);
    // Clearing the head makes a second flush send nothing.
    head_.reset();
    block_.clear();
}

}  // namespace tarnwick::framing
