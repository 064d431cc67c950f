#pragma once

#include <cstdint>
#include <optional>

namespace tarnwick::framing {

// The times of audio frames that follow each other: each frame starts where
// the one before ends, counted in samples from the last time stamp taken, so
// that durations that are no whole number of ns add up without drift.
class SampleTimeline {
  public:
    // The time of the next frame, `samples` long at `rate` Hz: `stampNs`
    // when given, else the end of the frame before; nullopt while no stamp
    // has come yet.
    std::optional<std::int64_t> next(std::optional<std::int64_t> stampNs, std::int64_t samples,
                                     std::int64_t rate);
    // Where the next frame starts by the count; nullopt before a stamp.
    std::optional<std::int64_t> expected() const;

    static std::int64_t samplesToNs(std::int64_t samples, std::int64_t rate);

  private:
    std::optional<std::int64_t> anchorNs_;
    std::int64_t samples_ = 0;
    std::int64_t rate_ = 1;
};

}  // namespace tarnwick::framing
