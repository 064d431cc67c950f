/*
 * Builds the track settings for little-endian PCM audio and sizes its fixed frames from the output
 * sample width reported by lpcmLayout(). pcmFrameBytes() and pcmDurationNs() convert in opposite
 * directions between kPcmFrameNs and converted bytes.
 */
#include "matroska/pcm_track.h"

#include "mux/lpcm_samples.h"

namespace tarnwick::matroska {
namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

// One sample period across all channels. For example, 2 channels of 3-byte samples give 6 bytes.
std::size_t bytesPerSamplePeriod(const LpcmFormat& format) {
    return static_cast<std::size_t>(format.channels * lpcmLayout(format).outputSampleBytes);
}

}  // namespace

TrackSettings pcmTrack(std::uint64_t number, const LpcmFormat& format) {
    TrackSettings track;
    track.number = number;
    track.codecId = "A_PCM/INT/LIT";
    track.defaultDurationNs = kPcmFrameNs;
    track.audio = AudioSettings{
        static_cast<double>(format.sampleRate), static_cast<std::uint32_t>(format.channels),
        static_cast<std::uint32_t>(lpcmLayout(format).outputSampleBytes * 8)};
    return track;
}

std::size_t pcmFrameBytes(const LpcmFormat& format) {
    // At 48 kHz, 48,000 × 40,000,000 / 1,000,000,000 gives 1,920 periods. With 6 bytes per period
    // that is 11,520 bytes.
    const auto periods = static_cast<std::size_t>(format.sampleRate * kPcmFrameNs / kNsPerSecond);
    return periods * bytesPerSamplePeriod(format);
}

std::int64_t pcmDurationNs(std::size_t bytes, const LpcmFormat& format) {
    // A trailing partial period is dropped, and the nanoseconds are truncated. For example, 6,000
    // bytes at 6 bytes per period and 48 kHz give 1,000 periods, which is 20,833,333 ns.
    const auto periods = static_cast<std::int64_t>(bytes / bytesPerSamplePeriod(format));
    return periods * kNsPerSecond / format.sampleRate;
}

}  // namespace tarnwick::matroska
