/*
 * Reads TrueHD and MLP access units for the scanner and turns each one into a timed frame. probe
 * takes the stream up only at a unit with a readable major sync, and keeps that sync's substream
 * count to check the parity of the units after it. takeUnit keeps the last major sync it was
 * handed for each unit's sample count and rate. It builds the track settings from the first one,
 * and places each unit on the sample timeline from its packet's stamp.
 */
#include "framing/truehd_framer.h"

#include <algorithm>
#include <utility>

namespace tarnwick::framing {
namespace {

// The head and a substream directory entry at least.
constexpr std::size_t kShortestUnit = 6;

}  // namespace

TrueHdFramer::TrueHdFramer(FrameSink frames, WarningSink warnings)
    : ScannedFramer(std::move(frames), std::move(warnings), "TrueHD stream",
                    SyncPattern{4, {0xF8}}) {}

UnitProbe TrueHdFramer::probe(std::span<const std::uint8_t> bytes, bool resyncing) {
    using Verdict = UnitProbe::Verdict;
    if (bytes.size() < 8) {
        return {Verdict::NeedMore, 0};
    }
    const std::size_t length = accessUnitLength(bytes);
    if (length < kShortestUnit) {
        return {};
    }
    std::size_t majorSize = 0;
    if (hasMajorSync(bytes)) {
        const auto major = readMajorSync(bytes.first(std::min(bytes.size(), length)));
        if (!major) {
            // 64 bytes hold the head and the longest major sync (4 + 28 + 2 + 15 × 2), so once
            // that many are in, an unreadable major sync means no unit starts here.
            return bytes.size() < length && bytes.size() < 64 ? UnitProbe{Verdict::NeedMore, 0}
                                                              : UnitProbe{};
        }
        probedSubstreams_ = major->substreams;
        majorSize = major->size;
    } else if (resyncing || probedSubstreams_ == 0) {
        return {};
    }
    const auto parity =
        parityHolds(bytes.first(std::min(bytes.size(), length)), majorSize, probedSubstreams_);
    if (!parity) {
        return bytes.size() < length ? UnitProbe{Verdict::NeedMore, 0} : UnitProbe{};
    }
    // Only a unit with a major sync stands alone when damage follows it.
    return *parity ? UnitProbe{Verdict::Unit, length, majorSize > 0} : UnitProbe{};
}

void TrueHdFramer::takeUnit(std::span<const std::uint8_t> unit, std::uint64_t offset) {
    const bool key = hasMajorSync(unit);
    if (key) {
        major_ = readMajorSync(unit);
    }
    if (!major_) {
        damage().add("access unit before the first major sync", unit.size());
        return;
    }
    const std::int64_t duration = SampleTimeline::samplesToNs(major_->samples, major_->sampleRate);
    if (!track_) {
        matroska::TrackSettings track;
        track.codecId = major_->trueHd ? "A_TRUEHD" : "A_MLP";
        track.defaultDurationNs = duration;
        track.audio = matroska::AudioSettings{static_cast<double>(major_->sampleRate),
                                              static_cast<std::uint32_t>(major_->channels), 0};
        track_ = std::move(track);
    }
    send(unit, timeline().next(times().takeAt(offset), major_->samples, major_->sampleRate),
         duration, key);
}

}  // namespace tarnwick::framing
