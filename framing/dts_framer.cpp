/*
 * Frames a DTS stream into Matroska blocks, each holding one core frame and the extension
 * substreams that follow it. probe sizes each unit from whichever sync word starts it. takeUnit
 * flushes the previous block at each core frame and appends extension substreams to the current
 * one. flush sends the block with the time and duration of its core, and fixes the track settings
 * from the first block.
 */
#include "framing/dts_framer.h"

#include <utility>

namespace tarnwick::framing {
namespace {

// A core frame and its extension substream frames: more is damage.
constexpr std::size_t kMaxBlockBytes = 256 * 1024;

// Only the bytes on hand are compared, up to four. A buffer holding just 7F FE still passes, so
// probe can answer NeedMore instead of rejecting it.
bool mayStartSync(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kCore[] = {0x7F, 0xFE, 0x80, 0x01};
    static constexpr std::uint8_t kExtension[] = {0x64, 0x58, 0x20, 0x25};
    bool core = true;
    bool extension = true;
    for (std::size_t n = 0; n < 4 && n < bytes.size(); ++n) {
        core = core && bytes[n] == kCore[n];
        extension = extension && bytes[n] == kExtension[n];
    }
    return core || extension;
}

}  // namespace

DtsFramer::DtsFramer(FrameSink frames, WarningSink warnings)
    : ScannedFramer(std::move(frames), std::move(warnings), "DTS stream",
                    SyncPattern{0, {0x7F, 0x64}}) {}

UnitProbe DtsFramer::probe(std::span<const std::uint8_t> bytes, bool /*resyncing*/) {
    if (!mayStartSync(bytes)) {
        return {};
    }
    if (bytes.size() < kDtsHeaderBytes) {
        return {UnitProbe::Verdict::NeedMore, 0};
    }
    // The core header is tried first; the extension header is tried only when the bytes are no
    // valid core frame.
    if (const auto core = readDtsCoreFrame(bytes)) {
        return {UnitProbe::Verdict::Unit, core->size};
    }
    if (const auto size = readDtsExtensionSize(bytes)) {
        return {UnitProbe::Verdict::Unit, *size};
    }
    return {};
}

void DtsFramer::takeUnit(std::span<const std::uint8_t> unit, std::uint64_t offset) {
    // Only a core frame begins a block; any other unit is taken as an extension substream of the
    // current one.
    if (const auto core = readDtsCoreFrame(unit)) {
        flush();
        blockTime_ = timeline().next(times().takeAt(offset), core->samples, core->sampleRate);
        core_ = core;
        block_.assign(unit.begin(), unit.end());
        return;
    }
    if (!core_) {
        damage().add("extension substream without its core frame", unit.size());
        return;
    }
    // Blocks are capped at 256 KiB. A substream that would pass that limit is dropped and counted
    // as damage.
    if (block_.size() + unit.size() > kMaxBlockBytes) {
        damage().add("extension substream past the room of a block", unit.size());
        return;
    }
    block_.insert(block_.end(), unit.begin(), unit.end());
}

void DtsFramer::flush() {
    if (!core_) {
        return;
    }
    // The duration comes from the core alone: 512 samples at 48 kHz make about 10.667 ms.
    const std::int64_t duration = SampleTimeline::samplesToNs(core_->samples, core_->sampleRate);
    if (!track_) {
        matroska::TrackSettings track;
        track.codecId = "A_DTS";
        track.defaultDurationNs = duration;
        // A bit depth that the core does not state is passed on as 0.
        track.audio = matroska::AudioSettings{static_cast<double>(core_->sampleRate),
                                              static_cast<std::uint32_t>(core_->channels),
                                              static_cast<std::uint32_t>(core_->bitsPerSample)};
        track_ = std::move(track);
    }
    send(block_, blockTime_, duration, true);
    // Clearing the core makes a second flush send nothing, and makes later extension substreams
    // count as damage until the next core frame arrives.
    core_.reset();
    block_.clear();
}

}  // namespace tarnwick::framing
