#pragma once

// LPCM program streams, laid out after the public description of the DVD
// LPCM format: private stream 1 packets with substream id 0xA0-0xA7,
// six header bytes after the id (frame count, first access unit pointer,
// emphasis/mute/frame number, quantization/frequency/channels, dynamic
// range), then big-endian interleaved samples; 20- and 24-bit samples in
// groups whose top 16 bits come first and whose low bits follow.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mux/lpcm_format.h"
#include "sample/evo_builder.h"

namespace tarnwick::sample {

// The six substream header bytes after the id.
Bytes lpcmHeader(const LpcmFormat& format);

// Interleaved signed samples (`bitsPerSample` wide) as the payload carries them.
// `groupSamples` 0 takes the description's groups of two sample periods
// (2 × channels samples); a sample count that ends inside a group is an error.
Bytes lpcmPayload(const LpcmFormat& format, const std::vector<std::int32_t>& samples,
                  int groupSamples = 0);

// `count` interleaved samples of `bits` bits that use the whole range, the
// lowest bits and the sign included (a fixed pseudo-random sequence).
std::vector<std::int32_t> lpcmTestSamples(int bits, std::size_t count, std::uint32_t seed = 1);

// The payload cut into packets of `packetBytes` sample bytes (the last one
// shorter), one packet per 2048-byte pack, each with the substream id, the
// given six header bytes and a PTS.
Bytes lpcmProgramStream(const Bytes& header, const Bytes& payload, std::size_t packetBytes = 1999,
                        std::uint8_t substreamId = 0xA0);

}  // namespace tarnwick::sample
