/*
 * Gives each run of samples a time: a stamp re-anchors the line, and runs without one follow on by
 * the samples counted since that anchor.
 */
#include "framing/sample_timeline.h"

namespace tarnwick::framing {

std::optional<std::int64_t> SampleTimeline::next(std::optional<std::int64_t> stampNs,
                                                 std::int64_t samples, std::int64_t rate) {
    if (stampNs) {
        anchorNs_ = stampNs;
        samples_ = 0;
        rate_ = rate;
    } else if (!anchorNs_) {
        return std::nullopt;
    } else if (rate != rate_) {
        // A rate change re-anchors at the end of the old rate's samples, so the count restarts at
        // the new rate.
        anchorNs_ = expected();
        samples_ = 0;
        rate_ = rate;
    }
    const std::int64_t time = *anchorNs_ + samplesToNs(samples_, rate_);
    samples_ += samples;
    return time;
}

std::optional<std::int64_t> SampleTimeline::expected() const {
    if (!anchorNs_) {
        return std::nullopt;
    }
    return *anchorNs_ + samplesToNs(samples_, rate_);
}

std::int64_t SampleTimeline::samplesToNs(std::int64_t samples, std::int64_t rate) {
    // Whole seconds apart first, so that hours of samples do not overflow.
    constexpr std::int64_t kNsPerSecond = 1'000'000'000;
    const std::int64_t seconds = samples / rate;
    const std::int64_t rest = samples % rate;
    // For example, 1152 samples at 44100 Hz give 0 seconds plus (1152e9 + 22050) / 44100, which
    // rounds to 26,122,449 ns.
    return seconds * kNsPerSecond + (rest * kNsPerSecond + rate / 2) / rate;
}

}  // namespace tarnwick::framing
