/*
 * Turns test samples into DVD LPCM bytes and wraps them in packs. lpcmTestSamples yields signed
 * samples, lpcmPayload lays them out big-endian (20- and 24-bit in split groups), lpcmHeader gives
 * the six bytes after the substream id, and lpcmProgramStream puts that id and header in front of
 * every slice of the payload, one packet per pack.
 */
#include "sample/lpcm_builder.h"

#include <algorithm>
#include <stdexcept>

namespace tarnwick::sample {

Bytes lpcmHeader(const LpcmFormat& format) {
    // Example: 24-bit, 96 kHz, two channels gives 2 << 6 | 1 << 4 | 1 = 0x91 in the fifth byte;
    // any rate other than 96000 gets frequency code 0.
    const int quantization = (format.bitsPerSample - 16) / 4;  // 0: 16, 1: 20, 2: 24 bits
    const int frequency = format.sampleRate == 96000 ? 1 : 0;
    return {
        0x01,  // number of frame headers
        0x00,
        0x04,  // first access unit pointer
        0x00,  // emphasis off, mute off, reserved, frame number 0
        static_cast<std::uint8_t>(quantization << 6 | frequency << 4 |
                                  (format.channels - 1)),  // quantization, frequency, channels - 1
        0x80,                                              // dynamic range control: off
    };
}

Bytes lpcmPayload(const LpcmFormat& format, const std::vector<std::int32_t>& samples,
                  int groupSamples) {
    Bytes out;
    // 16-bit samples are two big-endian bytes each with no grouping, so the group check below
    // doesn't apply to them.
    if (format.bitsPerSample == 16) {
        for (std::int32_t s : samples) {
            out.push_back(static_cast<std::uint8_t>(s >> 8));
            out.push_back(static_cast<std::uint8_t>(s));
        }
        return out;
    }
    const auto group =
        static_cast<std::size_t>(groupSamples > 0 ? groupSamples : 2 * format.channels);
    // Example: stereo with the default group of four samples accepts 1000 samples and throws on
    // 1002.
    if (samples.size() % group != 0) {
        throw std::invalid_argument("samples end inside a group");
    }
    // 4 low bits for 20-bit samples, 8 for 24-bit: a stereo 24-bit group takes 8 top bytes plus 4
    // low bytes, a 20-bit one 8 plus 2.
    const int lowBits = format.bitsPerSample - 16;
    for (std::size_t first = 0; first < samples.size(); first += group) {
        for (std::size_t n = first; n < first + group; ++n) {  // top 16 bits, big-endian
            // The arithmetic shift keeps the sign; 24-bit 0x123456 gives top bytes 12 34 and low
            // byte 56.
            const std::int32_t top = samples[n] >> lowBits;
            out.push_back(static_cast<std::uint8_t>(top >> 8));
            out.push_back(static_cast<std::uint8_t>(top));
        }
        for (std::size_t n = first; n < first + group; ++n) {  // the bits below
            const auto low = static_cast<std::uint8_t>(samples[n] & ((1 << lowBits) - 1));
            if (lowBits == 8) {
                out.push_back(low);
            } else if ((n - first) % 2 == 0) {
                out.push_back(static_cast<std::uint8_t>(low << 4));  // earlier sample: high nibble
            } else {
                // An odd-placed 20-bit sample fills the low nibble of the byte its even neighbour
                // started.
                out.back() |= low;
            }
        }
    }
    return out;
}

std::vector<std::int32_t> lpcmTestSamples(int bits, std::size_t count, std::uint32_t seed) {
    std::vector<std::int32_t> samples(count);
    std::uint32_t state = seed;
    for (auto& s : samples) {
        state = state * 1664525u + 1013904223u;
        // Sign-extend the top `bits` bits of the state.
        s = static_cast<std::int32_t>(state) >> (32 - bits);
    }
    return samples;
}

Bytes lpcmProgramStream(const Bytes& header, const Bytes& payload, std::size_t packetBytes,
                        std::uint8_t substreamId) {
    Bytes out;
    // One second in 90 kHz ticks, stepping 900 ticks (10 ms) per packet; the same value serves as
    // each pack's SCR.
    std::uint64_t pts = 90000;
    for (std::size_t done = 0; done < payload.size(); done += packetBytes) {
        const std::size_t take = std::min(packetBytes, payload.size() - done);
        Pes pes;
        pes.streamId = 0xBD;
        pes.pts = pts;
        pes.payload = Bytes{substreamId} + header;
        pes.payload.insert(pes.payload.end(), payload.begin() + static_cast<std::ptrdiff_t>(done),
                           payload.begin() + static_cast<std::ptrdiff_t>(done + take));
        out += pack({pesPacket(pes)}, pts);
        pts += 900;
    }
    return out;
}

}  // namespace tarnwick::sample
