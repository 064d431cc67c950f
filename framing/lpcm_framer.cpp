/*
 * Turns LPCM packet payloads into Matroska PCM frames of fixed size. startPacket settles the
 * format from the first packet that has both a readable format and a time stamp, skips packets of
 * any other format, and checks each stamp against the running sample count. addPayload converts
 * whole sample groups ("blocks") into frame_, carries a cut block over to the next payload in
 * partial_, and sends each frame as it fills. Times come from anchorNs_ plus the sample periods
 * sent since then, so restartAt re-anchors the count by resetting sentPeriods_. Skipped bytes and
 * dropped partial blocks are tallied and reported once, at finish.
 */
#include "framing/lpcm_framer.h"

#include <algorithm>
#include <utility>

#include "framing/sample_timeline.h"
#include "matroska/pcm_track.h"

namespace tarnwick::framing {
namespace {

// Caps how many blocks one convertLpcmBlocks call handles, so converted_ never needs more than
// 1024 output blocks of room.
constexpr std::size_t kBlocksPerRound = 1024;

// Absolute difference, used to compare a packet's stamp with the counted time in either direction.
std::int64_t distance(std::int64_t a, std::int64_t b) {
    return a > b ? a - b : b - a;
}

}  // namespace

LpcmFramer::LpcmFramer(FrameSink frames, WarningSink warnings)
    : frames_(std::move(frames)), warnings_(std::move(warnings)) {}

void LpcmFramer::startPacket(std::optional<std::uint32_t> pts,
                             std::span<const std::uint8_t> substreamHeader) {
    // The packet before this one is over, so its skipped bytes go into the tally now. A packet
    // that is skipped below opens a new skip.
    endSkip();
    // Every stamp goes through the clock, so that the count across a wrap
    // misses no step.
    std::optional<std::int64_t> time;
    if (pts) {
        time = clock_.timeNs(*pts);
    }
    // Packets with no readable format leave named empty. It then compares unequal to any set
    // format_, so such packets are skipped too once the format is known.
    const std::optional<LpcmFormat> named = lpcmFormat(substreamHeader);
    if (!format_) {
        if (!named) {
            skipPacket("packet without a readable sample format");
        } else if (!time) {
            skipPacket("packet before the stream's first time stamp");
        } else {
            // The format is fixed here, once. Every later packet is measured against it, and the
            // first stamp becomes the anchor that sample 0 is counted from.
            format_ = named;
            layout_ = lpcmLayout(*named);
            frameBytes_ = matroska::pcmFrameBytes(*named);
            // One sample period holds every channel's converted sample. For example, 2 channels of
            // 3 output bytes give 6 bytes per period.
            periodBytes_ = static_cast<std::size_t>(named->channels * layout_.outputSampleBytes);
            track_ = matroska::pcmTrack(0, *named);
            anchorNs_ = *time;
        }
        return;
    }
    // A packet in another format can't continue the current sample groups, so the cut group is
    // dropped rather than joined with foreign bytes.
    if (named != format_) {
        dropPartialGroup();
        skipPacket("packet of another sample format (" +
                   (named ? describe(*named) : std::string("unreadable")) + ")");
        return;
    }
    if (time) {
        // Where the packet's first sample lies by the count.
        const auto partialPeriods = static_cast<std::int64_t>(
            partial_.size() * static_cast<std::size_t>(layout_.blockFrames) /
            static_cast<std::size_t>(layout_.blockBytes));
        const std::int64_t counted =
            anchorNs_ + SampleTimeline::samplesToNs(
                            sentPeriods_ + static_cast<std::int64_t>(frame_.size() / periodBytes_) +
                                partialPeriods,
                            format_->sampleRate);
        // A gap larger than one frame means samples went missing or were doubled. Smaller
        // differences are treated as rounding and keep the count running.
        if (distance(*time, counted) > matroska::kPcmFrameNs) {
            restartAt(*time);
        }
    }
}

void LpcmFramer::addPayload(std::span<const std::uint8_t> bytes) {
    // Every byte of a packet that is not taken counts toward the skip reason recorded by
    // skipPacket.
    if (skipKind_) {
        skippedBytes_ += bytes.size();
        return;
    }
    convert(bytes);
}

void LpcmFramer::finish() {
    endSkip();
    // A cut group at the end can't be converted, so it is counted as damage. A short last frame
    // still goes out.
    dropPartialGroup();
    if (!frame_.empty()) {
        sendFrame();
    }
    damage_.tell("LPCM stream", warnings_);
    // The tally is cleared so that a second finish doesn't report the same damage again.
    damage_ = DamageTally();
}

void LpcmFramer::skipPacket(const std::string& kind) {
    skipKind_ = kind;
    skippedBytes_ = 0;
}

void LpcmFramer::endSkip() {
    if (skipKind_) {
        damage_.add(*skipKind_, skippedBytes_);
        skipKind_.reset();
    }
}

// The frame being filled still has times from the old anchor, so it is sent first, possibly short,
// before the count starts again at timeNs.
void LpcmFramer::restartAt(std::int64_t timeNs) {
    dropPartialGroup();
    if (!frame_.empty()) {
        sendFrame();
    }
    anchorNs_ = timeNs;
    sentPeriods_ = 0;
}

void LpcmFramer::dropPartialGroup() {
    if (!partial_.empty()) {
        damage_.add("cut sample group", partial_.size());
        partial_.clear();
    }
}

void LpcmFramer::convert(std::span<const std::uint8_t> bytes) {
    const auto blockBytes = static_cast<std::size_t>(layout_.blockBytes);
    const auto outBytes = static_cast<std::size_t>(layout_.outputBlockBytes(format_->channels));
    const std::uint8_t* data = bytes.data();
    std::size_t count = bytes.size();
    if (!partial_.empty()) {
        // Takes only as many bytes as the cut block lacks. When the payload is too small to finish
        // it, the bytes stay in partial_ and nothing is converted.
        const std::size_t now = std::min(blockBytes - partial_.size(), count);
        partial_.insert(partial_.end(), data, data + now);
        data += now;
        count -= now;
        if (partial_.size() < blockBytes) {
            return;
        }
        // converted_ only grows, so its room is reused across calls.
        converted_.resize(std::max(converted_.size(), outBytes));
        convertLpcmBlocks(*format_, layout_, partial_.data(), 1, converted_.data());
        appendConverted(converted_.data(), outBytes);
        partial_.clear();
    }
    // Whole blocks go straight from the payload. The remainder after them, which is less than one
    // block, is saved in partial_ for the next payload.
    std::size_t blocks = count / blockBytes;
    const std::uint8_t* rest = data + blocks * blockBytes;
    const std::size_t restCount = count - blocks * blockBytes;
    while (blocks > 0) {
        const std::size_t round = std::min(blocks, kBlocksPerRound);
        converted_.resize(std::max(converted_.size(), round * outBytes));
        convertLpcmBlocks(*format_, layout_, data, round, converted_.data());
        appendConverted(converted_.data(), round * outBytes);
        data += round * blockBytes;
        blocks -= round;
    }
    partial_.insert(partial_.end(), rest, rest + restCount);
}

void LpcmFramer::appendConverted(const std::uint8_t* data, std::size_t count) {
    while (count > 0) {
        // Fills the open frame up to frameBytes_ and sends it as soon as it is full, so one call
        // can emit several frames.
        const std::size_t now = std::min(frameBytes_ - frame_.size(), count);
        frame_.insert(frame_.end(), data, data + now);
        data += now;
        count -= now;
        if (frame_.size() == frameBytes_) {
            sendFrame();
        }
    }
}

void LpcmFramer::sendFrame() {
    // The periods are counted before frame_ is cleared, so the next frame's time follows on from
    // this one's samples.
    const auto framePeriods = static_cast<std::int64_t>(frame_.size() / periodBytes_);
    const std::int64_t timeNs =
        anchorNs_ + SampleTimeline::samplesToNs(sentPeriods_, format_->sampleRate);
    // Only a short frame gets its own duration. It happens at restart or finish and is computed
    // from its byte count.
    const std::int64_t durationNs = frame_.size() == frameBytes_
                                        ? matroska::kPcmFrameNs
                                        : matroska::pcmDurationNs(frame_.size(), *format_);
    // Every PCM frame is marked as a key frame.
    frames_(Frame{frame_, timeNs, durationNs, true});
    sentPeriods_ += framePeriods;
    frame_.clear();
}

}  // namespace tarnwick::framing
