/*
 * Reads the two DTS headers a framer needs. readDtsCoreFrame takes a core frame's size, sample
 * count, rate, channels and source bit depth, and rejects field values no frame can carry.
 * readDtsExtensionSize takes only the total size of a DTS-HD extension substream. Both readers
 * first require the sync word and at least kDtsHeaderBytes of input.
 */
#include "framing/dts_frame.h"

#include <array>

#include "base/bit_reader.h"

namespace tarnwick::framing {
namespace {

constexpr std::array<std::uint8_t, 4> kCoreSync = {0x7F, 0xFE, 0x80, 0x01};
constexpr std::array<std::uint8_t, 4> kExtensionSync = {0x64, 0x58, 0x20, 0x25};

// By SFREQ; 0: invalid.
constexpr std::array<int, 16> kRates = {0,     8000, 16000, 32000, 0,     0,     11025, 22050,
                                        44100, 0,    0,     12000, 24000, 48000, 0,     0};
// By AMODE, without LFE; the modes past 15 are user-defined.
constexpr std::array<int, 16> kModeChannels = {1, 2, 2, 2, 2, 3, 3, 4, 4, 5, 6, 6, 6, 7, 8, 8};
// By PCMR; 0: invalid.
constexpr std::array<int, 8> kSourceBits = {16, 16, 20, 20, 0, 24, 24, 0};

// This also demands kDtsHeaderBytes of input, so a buffer that is shorter fails even when its sync
// word matches.
bool startsWith(std::span<const std::uint8_t> bytes, const std::array<std::uint8_t, 4>& sync) {
    return bytes.size() >= kDtsHeaderBytes && bytes[0] == sync[0] && bytes[1] == sync[1] &&
           bytes[2] == sync[2] && bytes[3] == sync[3];
}

}  // namespace

std::optional<DtsCoreFrame> readDtsCoreFrame(std::span<const std::uint8_t> bytes) {
    if (!startsWith(bytes, kCoreSync)) {
        return std::nullopt;
    }
    // The fields are read in stream order right after the sync word. Skipped fields are still read
    // so that the later ones land on the right bits.
    BitReader bits(bytes.subspan(4));
    bits.bit();                                // FTYPE
    bits.bits(5);                              // SHORT
    const bool crcPresent = bits.bit() != 0;   // CPF
    // NBLKS is the block count minus one, so 15 gives 16 blocks of 32, which is 512 samples.
    const unsigned blocks = bits.bits(7);      // NBLKS
    // FSIZE is the byte count minus one, so 2012 gives a frame of 2013 bytes.
    const unsigned frameSize = bits.bits(14);  // FSIZE
    const unsigned mode = bits.bits(6);        // AMODE
    const unsigned rate = bits.bits(4);        // SFREQ
    bits.bits(5);                              // RATE
    bits.bits(10);  // FixedBit, DYNF, TIMEF, AUXF, HDCD, EXT_AUDIO_ID, EXT_AUDIO
    bits.bit();     // ASPF
    const unsigned lfe = bits.bits(2);  // LFF
    bits.bit();                         // HFLAG
    // HCRC is present only when CPF is set, and it shifts every field after it.
    if (crcPresent) {
        bits.bits(16);  // HCRC
    }
    bits.bits(7);                              // FILTS, VERNUM, CHIST
    const unsigned sourceBits = bits.bits(3);  // PCMR
    // Every check runs after all fields are read, so a single overrun test covers them all. NBLKS
    // below 5 and FSIZE below 95 are rejected.
    if (blocks < 5 || frameSize < 95 || mode >= kModeChannels.size() || kRates[rate] == 0 ||
        lfe == 3 || bits.overrun()) {
        return std::nullopt;
    }
    DtsCoreFrame frame;
    frame.size = frameSize + 1;
    frame.samples = static_cast<int>(blocks + 1) * 32;
    frame.sampleRate = kRates[rate];
    // An LFF of 1 or 2 adds the LFE channel: AMODE 9 with LFF 1 gives 5 + 1 = 6.
    frame.channels = kModeChannels[mode] + (lfe != 0 ? 1 : 0);
    frame.bitsPerSample = kSourceBits[sourceBits];
    return frame;
}

std::optional<std::size_t> readDtsExtensionSize(std::span<const std::uint8_t> bytes) {
    if (!startsWith(bytes, kExtensionSync)) {
        return std::nullopt;
    }
    BitReader bits(bytes.subspan(4));
    bits.bits(8);                       // UserDefinedBits
    bits.bits(2);                       // nExtSSIndex
    const bool wide = bits.bit() != 0;  // bHeaderSizeType
    // Both sizes are stored minus one, and their widths depend on the flag. In the narrow form, a
    // header field of 15 and a size field of 2047 give a 16-byte header in a 2048-byte substream;
    // in the wide form the fields are 12 and 20 bits.
    const std::uint32_t headerSize = bits.bits(wide ? 12 : 8) + 1;
    const std::uint32_t size = bits.bits(wide ? 20 : 16) + 1;
    // A substream smaller than its own header, or a header under 9 bytes, is rejected.
    if (size < headerSize || headerSize < 9) {
        return std::nullopt;
    }
    return size;
}

}  // namespace tarnwick::framing
