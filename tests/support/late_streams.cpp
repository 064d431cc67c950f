/*
 * Builds an EVO program stream in memory with an EvoMuxer, one frame time per loop step. Early
 * video and audio run from the start. Once the muxed size reaches lateFrom, a second video, a
 * second audio and a subpicture stream are added too, and each late payload is also appended to
 * the output a demux is expected to write.
 */
#include "tests/support/late_streams.h"

#include <cstdint>

namespace tarnwick::test {

using sample::Bytes;
using sample::counting;
using sample::EvoMuxer;
using sample::StreamSpec;
using sample::operator+;
using sample::operator+=;

namespace {

// A picture: its start code, then bytes that hold no other.
Bytes picture(std::size_t size, std::uint8_t first) {
    return Bytes{0x00, 0x00, 0x01, 0x00} + counting(size, first);
}

}  // namespace

LateStreams lateStreams(std::size_t lateFrom, std::size_t size) {
    const StreamSpec video0{0xE0, std::nullopt, std::nullopt};
    const StreamSpec video1{0xE1, std::nullopt, std::nullopt};
    const StreamSpec audio0{0xBD, 0x80, std::nullopt};
    const StreamSpec audio3{0xBD, 0x8B, std::nullopt};
    const StreamSpec subpicture5{0xBD, 0x25, std::nullopt};

    LateStreams out;
    EvoMuxer muxer;
    // The loop stops only once the mux has reached `size`, so the file can end a little past it.
    for (int n = 0; muxer.size() < size; ++n) {
        // Time stamps start at 90000 and step by 3003 ticks of the 90 kHz clock; frame 2 gets
        // 96006.
        const std::uint64_t pts = 90000 + 3003 * static_cast<std::uint64_t>(n);
        // A navigation pack comes before every 15th frame, starting with frame 0.
        if (n % 15 == 0) {
            muxer.addNavigationPack(2, 2);
        }
        muxer.addUnit(video0, picture(6000, static_cast<std::uint8_t>(0x10 + n)), pts, pts);
        ++out.earlyPictures;
        muxer.addUnit(audio0, counting(1792, static_cast<std::uint8_t>(n)), pts);
        // Checked after the early units of this frame are added, so they count toward lateFrom;
        // late streams start from the first frame that finds the mux at or past it.
        if (muxer.size() < lateFrom) {
            continue;
        }
        const Bytes late = picture(3000, static_cast<std::uint8_t>(0x20 + n));
        muxer.addUnit(video1, late, pts, pts);
        out.lateVideo += late;
        ++out.latePictures;
        const Bytes audio = counting(2013, static_cast<std::uint8_t>(3 * n));
        muxer.addUnit(audio3, audio, pts);
        out.lateAudio += audio;
        // Subpicture units go only into frames whose n is a multiple of four, so only some late
        // frames carry one.
        if (n % 4 == 0) {
            const Bytes unit = counting(1500, static_cast<std::uint8_t>(5 * n));
            const auto stamp = static_cast<std::uint32_t>(pts);
            muxer.addUnit(subpicture5, unit, pts);
            // The expected record is "SP", the PTS cut to 32 bits in little-endian order, then
            // four zero bytes: ten bytes in all. For example, pts 90000 (0x15F90) gives 53 50 90
            // 5F 01 00 00 00 00 00.
            out.lateSubpicture += Bytes{'S',
                                        'P',
                                        static_cast<std::uint8_t>(stamp),
                                        static_cast<std::uint8_t>(stamp >> 8),
                                        static_cast<std::uint8_t>(stamp >> 16),
                                        static_cast<std::uint8_t>(stamp >> 24),
                                        0,
                                        0,
                                        0,
                                        0} +
                                  unit;
        }
    }
    out.file = muxer.bytes();
    return out;
}

}  // namespace tarnwick::test
