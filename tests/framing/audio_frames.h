#pragma once

// Hand-made sync frames of the coded audio formats, laid out field by field
// after the formats' public descriptions: headers as a decoder reads them,
// the rest filled with a byte that tells the frames apart.

#include <cstdint>
#include <optional>

#include "sample/evo_builder.h"

namespace tarnwick::framing::test {

using sample::Bytes;

struct Ac3Header {
    unsigned fscod = 0;       // 48, 44.1, 32 kHz
    unsigned frmsizecod = 0;  // 32 kbit/s: 128 bytes at 48 kHz
    unsigned acmod = 2;       // 2/0
    bool lfe = false;
};
Bytes ac3Frame(const Ac3Header& header, std::uint8_t fill);

struct Eac3Header {
    unsigned strmtyp = 0;  // 0 independent, 1 dependent
    unsigned substreamid = 0;
    unsigned words = 64;  // frame size in 16-bit words
    unsigned fscod = 0;
    unsigned numblkscod = 3;  // 6 blocks
    unsigned acmod = 2;
    bool lfe = false;
    std::optional<std::uint16_t> chanmap;  // dependent frames only
};
Bytes eac3Frame(const Eac3Header& header, std::uint8_t fill);

struct DtsCoreHeader {
    unsigned nblks = 15;    // 16 blocks of 32 samples: 512
    unsigned fsize = 1005;  // 1006 bytes
    unsigned amode = 9;     // 3/2
    unsigned sfreq = 13;    // 48 kHz
    unsigned lff = 1;       // LFE at 128 times the rate
    unsigned pcmr = 0;      // 16 bits
};
Bytes dtsCoreFrame(const DtsCoreHeader& header, std::uint8_t fill);
// A DTS-HD extension substream frame of `size` bytes.
Bytes dtsExtension(std::size_t size, std::uint8_t fill);

struct TrueHdUnit {
    bool majorSync = false;
    bool trueHd = true;       // else MLP
    unsigned rateCode = 0;    // 48 kHz
    unsigned assignment = 1;  // TrueHD: the 8-channel presentation's (L/R); MLP: its own
    std::size_t size = 40;    // bytes, even
};
// An access unit of one substream whose check nibble makes the parity hold.
Bytes trueHdUnit(const TrueHdUnit& unit, std::uint8_t fill);

}  // namespace tarnwick::framing::test
