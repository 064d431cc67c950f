/*
 * Builds byte-exact test frames for AC-3, E-AC-3, the DTS core, the DTS-HD extension substream and
 * TrueHD/MLP access units. Each builder writes the header fields in stream order through
 * BitWriter, using fixed constants for fields the tests don't vary. filledTo then pads with zero
 * bits to a byte boundary and extends the bytes to the frame's coded size with the fill byte, so
 * frames built from the same header differ only in fill. The coded size comes from the header: a
 * rate table for AC-3, a word count for E-AC-3, fsize + 1 for DTS. TrueHD also sets its check
 * nibble after padding.
 */
#include "tests/framing/audio_frames.h"

#include "base/bit_writer.h"

namespace tarnwick::framing::test {
namespace {

// 32 kbit/s and up by frmsizecod / 2; bytes of a 48 kHz frame are 4 per kbit/s.
constexpr unsigned kBitRates[] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                  192, 224, 256, 320, 384, 448, 512, 576, 640};

// size must be at least the header's byte count, since resize would otherwise cut the header.
Bytes filledTo(BitWriter& bits, std::size_t size, std::uint8_t fill) {
    bits.alignWithZeros();
    Bytes frame = bits.bytes();
    frame.resize(size, fill);
    return frame;
}

}  // namespace

Bytes ac3Frame(const Ac3Header& header, std::uint8_t fill) {
    BitWriter bits;
    bits.putBits(16, 0x0B77);
    bits.putBits(16, 0);  // crc1
    bits.putBits(2, header.fscod);
    bits.putBits(6, header.frmsizecod);
    bits.putBits(5, 8);  // bsid
    bits.putBits(3, 0);  // bsmod
    bits.putBits(3, header.acmod);
    // cmixlev exists only for odd modes other than 1/0, which are the ones with a centre and a
    // left/right pair.
    if ((header.acmod & 1) != 0 && header.acmod != 1) {
        bits.putBits(2, 0);  // cmixlev
    }
    // surmixlev exists for modes 4 to 7, which have surround channels.
    if ((header.acmod & 4) != 0) {
        bits.putBits(2, 0);  // surmixlev
    }
    if (header.acmod == 2) {
        bits.putBits(2, 0);  // dsurmod
    }
    bits.putBit(header.lfe);
    // Each pair of codes shares a rate. frmsizecod 20 gives table entry 10, 192 kbit/s, which is
    // 384 words, or 768 bytes, at 48 kHz.
    const unsigned rate = kBitRates[header.frmsizecod / 2];
    std::size_t words = 0;
    switch (header.fscod) {
        case 0:
            words = rate * 2;
            break;
        case 1:  // 1536 samples at 44.1 kHz, rounded down, one more for odd codes
            // frmsizecod 3 gives 40 kbit/s: 61440000 / 44100 = 1393, / 16 = 87, plus 1 for the odd
            // code = 88 words, which is 176 bytes.
            words = rate * 1536 * 1000 / 44100 / 16 + (header.frmsizecod & 1);
            break;
        default:
            // At 32 kHz code 0 gives 32 * 3 = 96 words, which is 192 bytes.
            words = rate * 3;
            break;
    }
    return filledTo(bits, words * 2, fill);
}

Bytes eac3Frame(const Eac3Header& header, std::uint8_t fill) {
    BitWriter bits;
    bits.putBits(16, 0x0B77);
    bits.putBits(2, header.strmtyp);
    bits.putBits(3, header.substreamid);
    // frmsiz holds the word count minus one: 64 words is written as 63 and gives 128 bytes.
    bits.putBits(11, header.words - 1);  // frmsiz
    bits.putBits(2, header.fscod);
    bits.putBits(2, header.numblkscod);
    bits.putBits(3, header.acmod);
    bits.putBit(header.lfe);
    bits.putBits(5, 16);  // bsid
    bits.putBits(5, 31);  // dialnorm
    bits.putBit(false);   // compre
    // Mode 0, two independent mono channels, carries a second dialnorm/compr pair.
    if (header.acmod == 0) {
        bits.putBits(5, 31);  // dialnorm2
        bits.putBit(false);   // compr2e
    }
    // Only dependent frames carry the chanmap flag and, when it is set, the 16-bit map.
    if (header.strmtyp == 1) {
        bits.putBit(header.chanmap.has_value());
        if (header.chanmap) {
            bits.putBits(16, *header.chanmap);
        }
    }
    return filledTo(bits, header.words * 2, fill);
}

Bytes dtsCoreFrame(const DtsCoreHeader& header, std::uint8_t fill) {
    BitWriter bits;
    bits.putBits(32, 0x7FFE8001);
    bits.putBits(1, 1);   // FTYPE: normal frame
    bits.putBits(5, 31);  // SHORT
    bits.putBit(false);   // CPF
    bits.putBits(7, header.nblks);
    bits.putBits(14, header.fsize);
    bits.putBits(6, header.amode);
    bits.putBits(4, header.sfreq);
    bits.putBits(5, 15);  // RATE
    bits.putBits(10, 0);  // FixedBit, DYNF, TIMEF, AUXF, HDCD, EXT_AUDIO_ID, EXT_AUDIO
    bits.putBit(false);   // ASPF
    bits.putBits(2, header.lff);
    bits.putBit(false);  // HFLAG
    bits.putBits(1, 0);  // FILTS
    bits.putBits(4, 7);  // VERNUM
    bits.putBits(2, 0);  // CHIST
    bits.putBits(3, header.pcmr);
    // fsize is the frame's byte count minus one: 1005 gives 1006 bytes.
    return filledTo(bits, header.fsize + 1, fill);
}

Bytes dtsExtension(std::size_t size, std::uint8_t fill) {
    BitWriter bits;
    bits.putBits(32, 0x64582025);
    bits.putBits(8, 0);    // UserDefinedBits
    bits.putBits(2, 0);    // nExtSSIndex
    bits.putBit(true);     // bHeaderSizeType: 12 and 20 bits
    bits.putBits(12, 15);  // nuExtSSHeaderSize - 1
    // Both size fields are stored minus one: a 16-byte header, and a frame of size bytes.
    bits.putBits(20, static_cast<std::uint32_t>(size - 1));
    return filledTo(bits, size, fill);
}

Bytes trueHdUnit(const TrueHdUnit& unit, std::uint8_t fill) {
    BitWriter bits;
    // The check nibble starts at zero and is set last, once the bytes it covers exist.
    bits.putBits(4, 0);  // check nibble, set below
    // The length is in 16-bit words, so size must be even: 40 bytes is written as 20.
    bits.putBits(12, static_cast<std::uint32_t>(unit.size / 2));
    bits.putBits(16, 0);  // input timing
    if (unit.majorSync) {
        bits.putBits(32, unit.trueHd ? 0xF8726FBA : 0xF8726FBB);
        if (unit.trueHd) {
            bits.putBits(4, unit.rateCode);
            bits.putBits(4, 0);  // flags
            bits.putBits(4, 0);  // channel modifiers
            bits.putBits(5, 1);  // 6-channel presentation: L/R
            bits.putBits(2, 0);
            bits.putBits(13, unit.assignment);
        } else {
            bits.putBits(8, 0);  // quantization: 16 bits
            bits.putBits(4, unit.rateCode);
            bits.putBits(4, 0xF);  // no second group
            bits.putBits(11, 0);
            bits.putBits(5, unit.assignment);
        }
        bits.putBits(16, 0xB752);  // signature
        bits.putBits(16, 0);       // flags
        bits.putBits(16, 0);       // reserved
        bits.putBits(16, 0x8000);  // variable rate, peak
        bits.putBits(4, 1);        // one substream
        bits.putBits(4, 0);
        for (int n = 0; n < 7; ++n) {
            bits.putBits(8, 0);  // presentations, no extensions
        }
        bits.putBits(16, 0);  // CRC
    }
    bits.putBits(16, static_cast<std::uint32_t>(unit.size / 2));  // substream end
    Bytes bytes = filledTo(bits, unit.size, fill);
    const std::size_t directoryEnd = unit.majorSync ? 4 + 28 + 2 : 4 + 2;
    std::uint8_t parity = bytes[0] ^ bytes[1] ^ bytes[2] ^ bytes[3] ^ bytes[directoryEnd - 2] ^
                          bytes[directoryEnd - 1];
    // Folding the parity's two nibbles and XORing with 0xF gives a nibble that, ORed into the zero
    // top of byte 0, makes the XOR of both nibbles of the covered bytes come to 0xF.
    const auto nibble = static_cast<std::uint8_t>(((parity >> 4) ^ parity ^ 0x0F) & 0x0F);
    bytes[0] = static_cast<std::uint8_t>(bytes[0] | nibble << 4);
    return bytes;
}

}  // namespace tarnwick::framing::test
