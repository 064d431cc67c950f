/*
 * Cuts an MPEG audio stream into blocks of one frame each through ScannedFramer. The scanner stops
 * at each 0xFF byte, probe checks that a usable header starts there and gives the frame's length,
 * and takeUnit times and sends the frame. The first frame taken fixes the layer and sample rate
 * that later probes must match, and it sets the track settings.
 */
#include "framing/mpeg_audio_framer.h"

#include <string>
#include <utility>

namespace tarnwick::framing {

MpegAudioFramer::MpegAudioFramer(FrameSink frames, WarningSink warnings)
    : ScannedFramer(std::move(frames), std::move(warnings), "MPEG audio stream",
                    SyncPattern{0, {0xFF}, false}) {}

UnitProbe MpegAudioFramer::probe(std::span<const std::uint8_t> bytes, bool /*resyncing*/) {
    if (bytes.empty() || bytes[0] != 0xFF) {
        return {};
    }
    if (bytes.size() < kMpegAudioHeaderBytes) {
        // NeedMore is returned until all four header bytes are there.
        return {UnitProbe::Verdict::NeedMore, 0};
    }
    const std::optional<MpegAudioFrame> frame = readMpegAudioFrame(bytes);
    // Once the stream is known, a frame of another layer or rate is none of
    // its frames but a chance pattern in the data.
    if (!frame ||
        (first_ && (frame->layer != first_->layer || frame->sampleRate != first_->sampleRate))) {
        return {};
    }
    return {UnitProbe::Verdict::Unit, frame->size};
}

void MpegAudioFramer::takeUnit(std::span<const std::uint8_t> unit, std::uint64_t offset) {
    const std::optional<MpegAudioFrame> frame = readMpegAudioFrame(unit);
    if (!frame) {
        return;
    }
    if (!first_) {
        first_ = frame;
    }
    const std::int64_t duration = SampleTimeline::samplesToNs(frame->samples, frame->sampleRate);
    // A frame takes the stamp of the packet it starts in, if no frame took it before; otherwise
    // the timeline places it after the samples counted so far. Every frame goes out as a key
    // frame.
    send(unit, timeline().next(times().takeAt(offset), frame->samples, frame->sampleRate), duration,
         true);
}

std::optional<matroska::TrackSettings> MpegAudioFramer::track() const {
    if (!first_) {
        return std::nullopt;
    }
    matroska::TrackSettings track;
    track.codecId = "A_MPEG/L" + std::to_string(first_->layer);
    // For example, 1152 samples at 48000 Hz give 24,000,000 ns.
    track.defaultDurationNs = SampleTimeline::samplesToNs(first_->samples, first_->sampleRate);
    track.audio = matroska::AudioSettings{static_cast<double>(first_->sampleRate),
                                          static_cast<std::uint32_t>(first_->channels), 0};
    return track;
}

}  // namespace tarnwick::framing
