#pragma once

// LPCM in a Matroska file: A_PCM/INT/LIT, little-endian interleaved
// samples, which is what convertLpcmBlocks() (mux/lpcm_samples.h) makes of
// a disc's LPCM for WAV files. The framing layer converts a stream's
// payload as the WAV writer does (same layout, same partial groups across
// packets), gathers the converted bytes and hands them to the writer in
// frames of kPcmFrameNs each (pcmFrameBytes()), timed from the stream's
// first time stamp; the last frame, shorter, gives its own duration
// (pcmDurationNs()). 20-bit samples are carried in 24 bits, as in WAV.

#include <cstddef>
#include <cstdint>

#include "matroska/track_settings.h"
#include "mux/lpcm_format.h"

namespace tarnwick::matroska {

// How long each PCM frame lasts: 40 ms is a whole number of sample periods
// at 48 and 96 kHz (1920 and 3840), so that every frame's time is exact.
inline constexpr std::int64_t kPcmFrameNs = 40'000'000;

// An A_PCM/INT/LIT track of the format's rate, channels and container bits,
// with kPcmFrameNs as its default duration.
TrackSettings pcmTrack(std::uint64_t number, const LpcmFormat& format);

// The converted bytes of one kPcmFrameNs frame.
std::size_t pcmFrameBytes(const LpcmFormat& format);

// How long `bytes` converted bytes last, to the nanosecond below.
std::int64_t pcmDurationNs(std::size_t bytes, const LpcmFormat& format);

}  // namespace tarnwick::matroska
